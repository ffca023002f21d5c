#include "App/Shell/ServiceThreads.hpp"

namespace morrowlake {

ServiceThreads::ServiceThreads(std::size_t workers, std::size_t blocking) : workers_(workers), blocking_(blocking) {}

ServiceThreads::~ServiceThreads() {
    blocking_.stop();
    workers_.stop();
    blocking_.join();
    workers_.join();
}

}  // namespace morrowlake
