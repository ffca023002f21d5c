#include "App/UI/Kit/Pasteboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace morrowlake {

void Pasteboard::copy(const QString& text, Entry entry) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(text);
    if (entry == Entry::concealed) {
        data->setData(passwordManagerHint, QByteArrayLiteral("secret"));
        data->setData(concealedType, QByteArray());
    }
    clipboard->setMimeData(data);
}

QString Pasteboard::text() { return QGuiApplication::clipboard()->text(); }

}  // namespace morrowlake
