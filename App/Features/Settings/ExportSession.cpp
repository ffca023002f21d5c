#include "App/Features/Settings/ExportSession.hpp"

#include <QUuid>

namespace morrowlake {

ExportSession::ExportSession() : id(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) {}

}  // namespace morrowlake
