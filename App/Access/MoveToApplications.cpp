#include "App/Access/MoveToApplications.hpp"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace morrowlake {

bool MoveToApplications::declinedThisLaunch = false;

bool MoveToApplications::offerIfNeeded() {
    std::vector<std::string> arguments;
    if (QCoreApplication::instance()) {
        for (const QString& argument : QCoreApplication::arguments()) arguments.push_back(argument.toStdString());
    }
    return offerIfNeeded(arguments);
}

bool MoveToApplications::offerIfNeeded(const std::vector<std::string>& arguments) {
    if (declinedThisLaunch) return false;
    // The developer snapshot mode, wherever the program lies.
    if (std::find(arguments.begin(), arguments.end(), "--snapshot") != arguments.end()) return false;
    // Nowhere on Linux counts as a location to move away from.
    return false;
}

}  // namespace morrowlake
