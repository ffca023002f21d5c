#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Foundation/AppPaths.hpp"
#include "Core/Places/MountTable.hpp"
#include "Core/Settings/FileManager.hpp"

namespace morrowlake {

// Which watched roots' change rows take part in places.
class RootAvailability {
public:
    // What the live rules ask of the system; anything left unset is read when asked.
    struct System {
        const FileManager* fileManager = &FileManager::standard();
        std::optional<Environment> environment;
        std::optional<std::string> home;
        std::shared_ptr<const MountTable> mounts;
    };

    // Every root.
    static RootAvailability all();
    // Roots that exist and are not in a temporary location (unless temporary roots are allowed).
    static RootAvailability live();
    static RootAvailability live(System system);
    // `live`, and a missing root on a volume that is not mounted: its rows stay and count.
    static RootAvailability keepingUnmounted();
    static RootAvailability keepingUnmounted(System system);
    // Every root but these texts, compared exactly.
    static RootAvailability excluding(std::set<std::string> roots);

    bool includes(const std::string& root) const;

    // The items whose root the rule admits, in order; each distinct root text is tested once.
    template <class Item, class RootOf>
    std::vector<Item> filter(const std::vector<Item>& items, RootOf rootOf) const {
        if (rule_ == Rule::all) return items;
        std::unordered_map<std::string, bool> answers;
        std::vector<Item> kept;
        kept.reserve(items.size());
        for (const Item& item : items) {
            const std::string& root = rootOf(item);
            auto it = answers.find(root);
            if (it == answers.end()) it = answers.emplace(root, includes(root)).first;
            if (it->second) kept.push_back(item);
        }
        return kept;
    }

private:
    enum class Rule { all, live, keepingUnmounted, excluding };

    RootAvailability(Rule rule, System system, std::set<std::string> excluded);
    bool isLive(const std::string& root) const;

    Rule rule_;
    System system_;
    std::set<std::string> excluded_;
};

// The questions maintenance asks about roots that no longer exist.
struct VanishedRoots {
    // "" and "/" always exist.
    static bool exists(const std::string& root, const FileManager& fileManager = FileManager::standard());
    // The given texts of the roots whose folder is gone, in ascending text order.
    static std::vector<std::string> vanished(const std::vector<std::string>& roots,
                                             const FileManager& fileManager = FileManager::standard());
    // False while the root exists or lies on a removable volume that is not mounted
    // (/media/<user>/<name>, /run/media/<user>/<name>, /mnt/<name>): it may come back.
    static bool isPurgeable(const std::string& root, const FileManager& fileManager = FileManager::standard(),
                            const MountTable* mounts = nullptr);

    // Where a path's removable volume is mounted; "" for a path in the volumes folder with no
    // volume name (/media/<user>); none off the volumes folders.
    static std::optional<std::string> volumeMountPoint(const std::string& normalizedPath);
};

}  // namespace morrowlake
