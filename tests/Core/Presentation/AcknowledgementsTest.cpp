#include "Core/Presentation/Acknowledgements.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

// The source tree's Resources/, found from this file's own path.
std::filesystem::path resources() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Resources";
}

TEST(AcknowledgementsTest, EntriesInOrder) {
    const auto& all = Acknowledgements::all();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0], (Acknowledgement{"SQLCipher", "SQLCipher Community Edition", "Encrypts the database on disk.",
                                       "BSD-style licence", "Copyright (c) 2008, ZETETIC LLC",
                                       "https://www.zetetic.net/sqlcipher/"}));
    EXPECT_EQ(all[1], (Acknowledgement{"SQLite", "SQLite", "The database engine inside SQLCipher.", "Public domain",
                                       "No copyright claimed", "https://sqlite.org/copyright.html"}));
    EXPECT_EQ(all[2].id, "nlohmann-json");
    EXPECT_EQ(all[2].terms, "MIT License");
    // What the windows ship: the toolkit, both bundled typefaces and the icons.
    std::vector<std::string> shipped;
    for (std::size_t index = 3; index < all.size(); ++index) shipped.push_back(all[index].id);
    EXPECT_EQ(shipped, (std::vector<std::string>{"Qt", "Inter", "DejaVu", "Adwaita"}));
    EXPECT_EQ(all[0].resourceName(), "Acknowledgement-SQLCipher");
    EXPECT_EQ(&Acknowledgements::all(), &all);
}

TEST(AcknowledgementsTest, EveryResourceIsPresentAndNotEmpty) {
    for (const Acknowledgement& entry : Acknowledgements::all()) {
        EXPECT_TRUE(entry.website.has_value()) << entry.id;
        EXPECT_FALSE(entry.copyright.empty()) << entry.id;
        std::ifstream file(resources() / entry.resourceName());
        ASSERT_TRUE(file) << entry.resourceName();
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_GT(text.str().size(), 100u) << entry.resourceName();
    }
}

}  // namespace
}  // namespace morrowlake
