#include "Core/Presentation/Acknowledgements.hpp"

namespace morrowlake {

const std::vector<Acknowledgement>& Acknowledgements::all() {
    // The database layer is our own and there is no update framework; nlohmann-json is compiled in.
    static const std::vector<Acknowledgement> entries = {
        {"SQLCipher", "SQLCipher Community Edition", "Encrypts the database on disk.", "BSD-style licence",
         "Copyright (c) 2008, ZETETIC LLC", "https://www.zetetic.net/sqlcipher/"},
        {"SQLite", "SQLite", "The database engine inside SQLCipher.", "Public domain", "No copyright claimed",
         "https://sqlite.org/copyright.html"},
        {"nlohmann-json", "JSON for Modern C++", "Reads and writes JSON.", "MIT License",
         "Copyright (c) 2013-2022 Niels Lohmann", "https://github.com/nlohmann/json"},
        // What the windows are made of: the toolkit, the bundled fonts and the symbolic icons.
        {"Qt", "Qt", "Draws the windows, the tray icon and the settings.", "GNU LGPL version 3",
         "Copyright (C) The Qt Company Ltd. and other contributors", "https://www.qt.io/licensing/open-source-lgpl-obligations"},
        {"Inter", "Inter", "The typeface of every window.", "SIL Open Font License 1.1",
         "Copyright (c) 2016 The Inter Project Authors", "https://rsms.me/inter/"},
        {"DejaVu", "DejaVu fonts", "The typeface of figures and of monospaced text.", "Bitstream Vera licence",
         "Copyright (c) 2003 by Bitstream, Inc.; DejaVu changes are in the public domain", "https://dejavu-fonts.github.io/"},
        {"Adwaita", "Adwaita icon theme", "The symbols on buttons and in lists.", "CC BY-SA 3.0 United States",
         "Copyright (C) 2002-2014 the GNOME Project", "https://gitlab.gnome.org/GNOME/adwaita-icon-theme"},
    };
    return entries;
}

}  // namespace morrowlake
