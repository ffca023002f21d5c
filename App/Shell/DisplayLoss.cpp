#include "App/Shell/DisplayLoss.hpp"

#include <QtGlobal>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

QtMessageHandler earlierHandler = nullptr;
bool installed = false;

void endOnDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The xcb platform's words just before it calls exit(1).
    if (message.startsWith(QLatin1String("The X11 connection broke"))) {
        Log::app().error("The X display went away (%{public}s); Morrowlake ends", {message.toStdString()});
        std::fflush(nullptr);
        std::_Exit(DisplayLoss::exitStatus);
    }
    if (earlierHandler) {
        earlierHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

void DisplayLoss::install() {
    if (installed) return;
    installed = true;
    // Qt hands back its default handler when none was installed.
    earlierHandler = qInstallMessageHandler(endOnDisplayLoss);
}

}  // namespace morrowlake
