#pragma once

#include <QString>

class QClipboard;

namespace morrowlake {

// The general pasteboard: the system clipboard with its contents replaced as a whole. A
// concealed entry (a token, a key) carries the hint and the type clipboard managers read to keep
// it out of their history.
class Pasteboard {
public:
    enum class Entry { plain, concealed };

    static constexpr const char* passwordManagerHint = "x-kde-passwordManagerHint";
    // The other convention for the same: the type's presence, with empty data.
    static constexpr const char* concealedType = "org.nspasteboard.ConcealedType";

    // Clears the clipboard and puts `text` on it as plain text.
    static void copy(const QString& text, Entry entry = Entry::plain);
    static QString text();
};

}  // namespace morrowlake
