#include "App/Shell/ServiceThreads.hpp"

#include <openssl/crypto.h>

namespace morrowlake {

namespace {
// The database's crypto library frees a thread's state when the thread ends, but only until its
// own exit handler has run. Initialised before the pools exist, that handler is registered
// first and so runs after a process-wide pool has been joined.
std::size_t initialisingCrypto(std::size_t workers) {
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    return workers;
}
}  // namespace

ServiceThreads::ServiceThreads(std::size_t workers, std::size_t blocking)
    : workers_(initialisingCrypto(workers)), blocking_(blocking) {}

ServiceThreads::~ServiceThreads() {
    blocking_.stop();
    workers_.stop();
    blocking_.join();
    workers_.join();
}

}  // namespace morrowlake
