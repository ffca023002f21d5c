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
    };
    return entries;
}

}  // namespace morrowlake
