#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::readFile;
using testing::writeFile;

// Bottom to top; each layer names its folders. Folders of one layer stand side by side.
using Layers = std::vector<std::vector<std::string>>;

struct IncludeRules {
    Layers libraries;  // top-level folders of the tree
    Layers core;       // folders directly under Core/
    Layers app;        // folders directly under App/; files directly in App/ stand on top
};

// The numbered list that follows `heading` in a markdown text: "1. `A`, `B`: what they hold".
// The names are the backticked words before the item's first "`:".
Layers layersAfter(const std::string& markdown, const std::string& heading) {
    Layers layers;
    std::istringstream lines(markdown);
    std::string line;
    bool inList = false;
    while (std::getline(lines, line)) {
        if (!inList) {
            inList = line == heading;
            continue;
        }
        const size_t dot = line.find(". ");
        const bool numbered = dot != std::string::npos && dot > 0 &&
                              std::all_of(line.begin(), line.begin() + static_cast<long>(dot),
                                          [](char c) { return c >= '0' && c <= '9'; });
        if (!numbered) {
            // Blank lines and indented continuations belong to the list; anything else ends it.
            if (line.empty() || line.front() == ' ') continue;
            if (!layers.empty()) break;
            continue;
        }
        const size_t end = line.find("`:");
        const std::string names = line.substr(dot + 2, end == std::string::npos ? 0 : end + 1 - dot - 2);
        std::vector<std::string> layer;
        for (size_t open = names.find('`'); open != std::string::npos; open = names.find('`', open)) {
            const size_t close = names.find('`', open + 1);
            if (close == std::string::npos) break;
            layer.push_back(names.substr(open + 1, close - open - 1));
            open = close + 1;
        }
        layers.push_back(layer);
    }
    return layers;
}

std::optional<size_t> levelOf(const Layers& layers, const std::string& folder) {
    for (size_t level = 0; level < layers.size(); ++level) {
        if (std::find(layers[level].begin(), layers[level].end(), folder) != layers[level].end()) return level;
    }
    return std::nullopt;
}

// The quoted name of an `#include "…"` line; none for system includes, comments and the rest.
std::optional<std::string> quotedInclude(std::string_view line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos || line[at] != '#') return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string_view::npos || line.substr(at, 7) != "include") return std::nullopt;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string_view::npos || line[at] != '"') return std::nullopt;
    const size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(at + 1, close - at - 1));
}

// "Core/Events/X.hpp" → {"Core", "Events"}; a file directly in Core/ has no folder.
std::pair<std::string, std::optional<std::string>> placeOf(const std::string& path) {
    const size_t first = path.find('/');
    if (first == std::string::npos) return {path, std::nullopt};
    const size_t second = path.find('/', first + 1);
    if (second == std::string::npos) return {path.substr(0, first), std::nullopt};
    return {path.substr(0, first), path.substr(first + 1, second - first - 1)};
}

// Where an include from `from` (a folder or library) to `to` breaks the layers, the reason.
std::optional<std::string> breach(const Layers& layers, const std::string& from, const std::string& to) {
    if (from == to) return std::nullopt;
    const std::optional<size_t> target = levelOf(layers, to);
    if (!target) return to + " is in no layer";
    const size_t own = *levelOf(layers, from);
    if (*target < own) return std::nullopt;
    return to + (*target == own ? " stands beside " : " stands above ") + from;
}

// Every include of our libraries' sources that breaks the library layers or Core's, one line
// each: "file:line includes "name": reason". Includes of anything that is not one of our
// libraries (system, third-party, tests) are not ours to judge.
std::vector<std::string> includeBreaches(const fs::path& root, const IncludeRules& rules) {
    std::vector<std::string> found;
    std::vector<fs::path> files;
    for (const std::vector<std::string>& layer : rules.libraries) {
        for (const std::string& library : layer) {
            if (!fs::is_directory(root / library)) continue;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / library)) {
                const std::string extension = entry.path().extension().string();
                if (entry.is_regular_file() && (extension == ".hpp" || extension == ".cpp" || extension == ".h")) {
                    files.push_back(entry.path());
                }
            }
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string path = file.lexically_relative(root).generic_string();
        const auto [library, folder] = placeOf(path);
        const Layers* inner = library == "Core" ? &rules.core : library == "App" ? &rules.app : nullptr;
        if (inner && library == "Core" && !folder) {
            found.push_back(path + ": sits in no layer's folder");
            continue;
        }
        if (inner && folder && !levelOf(*inner, *folder)) {
            found.push_back(path + ": " + *folder + " is in no layer");
            continue;
        }
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::optional<std::string> include = quotedInclude(line);
            if (!include) continue;
            const auto [toLibrary, toFolder] = placeOf(*include);
            if (!levelOf(rules.libraries, toLibrary) || include->find('/') == std::string::npos) continue;
            std::optional<std::string> reason = breach(rules.libraries, library, toLibrary);
            if (!reason && inner && toLibrary == library && folder) {
                reason = toFolder ? breach(*inner, *folder, *toFolder) : "it sits in no layer's folder";
            }
            if (reason) found.push_back(path + ":" + std::to_string(number) + " includes \"" + *include + "\": " + *reason);
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(IncludeLayersTest, ReadsTheNumberedListUnderItsHeading) {
    const std::string markdown =
        "## Other\n\n1. `Wrong`: not this list\n\n"
        "### Layers\n\nSome words first.\n\n"
        "1. `Low`: the bottom, with `Named` types after the colon\n"
        "2. `Left`, `Right`: side by side\n"
        "   a continuation line\n"
        "3. `Top`: the top\n\n"
        "After the list, `Ignored`.\n4. `Late`: a later list\n";
    EXPECT_EQ(layersAfter(markdown, "### Layers"), (Layers{{"Low"}, {"Left", "Right"}, {"Top"}}));
    EXPECT_TRUE(layersAfter(markdown, "### Missing").empty());
}

TEST(IncludeLayersTest, JudgesEachIncludeOfAFixtureTree) {
    const IncludeRules rules{{{"Platform"}, {"Core"}, {"Collectors", "Access"}, {"CLI", "App"}},
                             {{"Low"}, {"Left", "Right"}, {"High"}},
                             {{"Shell"}, {"Features"}, {"UI"}}};
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> breaches;
    };
    const std::vector<Case> cases = {
        {"same folder", {{"Core/Low/A.hpp", "#include \"Core/Low/B.hpp\"\n"}}, {}},
        {"a lower folder and a lower library",
         {{"Core/High/A.cpp", "#include \"Core/High/A.hpp\"\n\n#include \"Core/Low/B.hpp\"\n"
                              "#include \"Platform/Linux/X11/Window.hpp\"\n"},
          {"CLI/Main.cpp", "#include \"Access/Server.hpp\"\n#include \"Collectors/Window.hpp\"\n"}},
         {}},
        {"system, third-party, test and commented includes",
         {{"Core/Low/A.cpp", "#include <vector>\n#include <Core/High/C.hpp>\n#include \"nlohmann/json.hpp\"\n"
                             "#include \"Support/Fake.hpp\"\n// #include \"Core/High/C.hpp\"\n"
                             "#include \"A.hpp\"\n"}},
         {}},
        {"a back edge",
         {{"Core/Low/A.hpp", "#pragma once\n\n#include \"Core/High/C.hpp\"\n"}},
         {"Core/Low/A.hpp:3 includes \"Core/High/C.hpp\": High stands above Low"}},
        {"a folder beside its own",
         {{"Core/Left/A.cpp", "  #  include \"Core/Right/B.hpp\"\n"}},
         {"Core/Left/A.cpp:1 includes \"Core/Right/B.hpp\": Right stands beside Left"}},
        {"a library above",
         {{"Core/High/A.cpp", "#include \"Collectors/Window.hpp\"\n"},
          {"Platform/Linux/B.cpp", "#include \"Core/Low/A.hpp\"\n"}},
         {"Core/High/A.cpp:1 includes \"Collectors/Window.hpp\": Collectors stands above Core",
          "Platform/Linux/B.cpp:1 includes \"Core/Low/A.hpp\": Core stands above Platform"}},
        {"a library beside",
         {{"Access/A.cpp", "#include \"Collectors/Window.hpp\"\n"}, {"App/B.cpp", "#include \"CLI/Main.hpp\"\n"}},
         {"Access/A.cpp:1 includes \"Collectors/Window.hpp\": Collectors stands beside Access",
          "App/B.cpp:1 includes \"CLI/Main.hpp\": CLI stands beside App"}},
        {"folders in no layer",
         {{"Core/Stray.hpp", "#include \"Core/High/C.hpp\"\n"},
          {"Core/Unlisted/A.hpp", "#include \"Core/Low/B.hpp\"\n"},
          {"Core/High/B.cpp", "#include \"Core/Unlisted/A.hpp\"\n#include \"Core/Stray.hpp\"\n"}},
         {"Core/High/B.cpp:1 includes \"Core/Unlisted/A.hpp\": Unlisted is in no layer",
          "Core/High/B.cpp:2 includes \"Core/Stray.hpp\": it sits in no layer's folder",
          "Core/Stray.hpp: sits in no layer's folder", "Core/Unlisted/A.hpp: Unlisted is in no layer"}},
        {"the application's folders",
         {{"App/main.cpp", "#include \"App/UI/Window.hpp\"\n#include \"App/Shell/Task.hpp\"\n"},
          {"App/UI/Window.cpp", "#include \"App/Features/Model.hpp\"\n#include \"App/UI/Kit/Label.hpp\"\n"},
          {"App/Features/Model.cpp", "#include \"App/UI/Window.hpp\"\n#include \"App/Stray/A.hpp\"\n"},
          {"App/Stray/A.hpp", "#include \"App/Shell/Task.hpp\"\n"}},
         {"App/Features/Model.cpp:1 includes \"App/UI/Window.hpp\": UI stands above Features",
          "App/Features/Model.cpp:2 includes \"App/Stray/A.hpp\": Stray is in no layer",
          "App/Stray/A.hpp: Stray is in no layer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory root;
        for (const auto& [path, contents] : c.files) {
            fs::create_directories((root.path() / path).parent_path());
            writeFile(root.path() / path, contents);
        }
        EXPECT_EQ(includeBreaches(root.path(), rules), c.breaches);
    }
}

// The layers are the ones docs/ARCHITECTURE.md lists; a new folder goes into that list first.
TEST(IncludeLayersTest, OurTreeKeepsTheDocumentedLayers) {
    const fs::path root = MORROWLAKE_SOURCE_DIR;
    const std::string document = readFile(root / "docs" / "ARCHITECTURE.md");
    const IncludeRules rules{layersAfter(document, "### Libraries, bottom to top"),
                             layersAfter(document, "### Core's layers, bottom to top"),
                             layersAfter(document, "### The application's layers, bottom to top")};
    ASSERT_FALSE(rules.libraries.empty());
    ASSERT_FALSE(rules.core.empty());
    ASSERT_FALSE(rules.app.empty());
    EXPECT_EQ(levelOf(rules.libraries, "Core").value_or(0), 1u);
    EXPECT_EQ(joined(includeBreaches(root, rules)), "");
}

// `AppModel` owns and wires the parts: nothing below it includes it, and of the views only the
// shell does (the application, the view parts, the settings panes' maker and the snapshot
// driver), so every other view takes the narrow model it shows.
TEST(IncludeLayersTest, OnlyTheShellIncludesTheApplicationModel) {
    const fs::path root = MORROWLAKE_SOURCE_DIR;
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "App")) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().lexically_relative(root).generic_string();
        const std::string extension = entry.path().extension().string();
        if (extension != ".hpp" && extension != ".cpp") continue;
        if (path.starts_with("App/Model/") || path == "App/main.cpp" || path.starts_with("App/UI/MorrowlakeApp.") ||
            path.starts_with("App/UI/ViewParts.") || path.starts_with("App/UI/Settings/SettingsPanes.") ||
            path.starts_with("App/UI/Snapshot/"))
            continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (quotedInclude(line) == "App/Model/AppModel.hpp") found.push_back(path + ":" + std::to_string(number));
        }
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(joined(found), "");
}

}  // namespace
}  // namespace morrowlake
