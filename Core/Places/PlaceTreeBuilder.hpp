#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Core/Agents/AgentWork.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Core/Events/WindowPayloads.hpp"
#include "Core/Places/MountTable.hpp"
#include "Core/Places/PlacePathMapper.hpp"
#include "Core/Places/PlaceTree.hpp"
#include "Core/Places/ProjectBoundaries.hpp"
#include "Core/Places/ProjectUnitResolver.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

// A day's four place trees from its raw rows. Pure apart from reading project markers and
// `.git` files; all instants are whole seconds since 1970. A missing mount table is read
// once per tree.
struct PlaceTreeBuilder {
    // [start, end) in which the user was present. Callers may pass them in any order and
    // overlapping; they are sorted and merged once per call.
    struct Span {
        int64_t start = 0;
        int64_t end = 0;
        bool operator==(const Span&) const = default;
    };
    struct Range {
        int64_t start = 0;
        int64_t end = 0;
    };

    static constexpr const char* hiddenLabel = "Hidden";
    static constexpr int64_t slotSeconds = 900;
    static constexpr int maximumMarkingVisits = 2000;
    static constexpr size_t maximumMarkingDepth = 24;
    // An open agent interval counts this long past its last activity, never past now.
    static constexpr int64_t openWorkSeconds = 1800;

    // The changes tree fed a part at a time (a range day by day), so only one part's rows are
    // held. Root labels compare every root with every other, so `roots` names every root text
    // the parts will carry (change rows and old file events alike); the tree then equals one
    // `changes` call over all the rows in the order fed.
    class ChangesFeed {
    public:
        ChangesFeed(const std::vector<std::string>& roots, std::optional<int64_t> dayStart,
                    std::optional<int64_t> dayEnd, const RootAvailability& availability, PlacePathMapper mapper,
                    ProjectBoundaries boundaries, std::shared_ptr<const MountTable> mounts = nullptr);
        // Asking `units` (which must outlive the feed) rather than a resolver of its own; a
        // mapper reading `.git` files as the resolver does folds worktrees through its answers.
        ChangesFeed(const std::vector<std::string>& roots, std::optional<int64_t> dayStart,
                    std::optional<int64_t> dayEnd, const RootAvailability& availability, PlacePathMapper mapper,
                    ProjectUnitResolver& units);
        // It remembers nodes of its own tree, which a copy would not hold.
        ChangesFeed(const ChangesFeed&) = delete;
        ChangesFeed& operator=(const ChangesFeed&) = delete;
        ChangesFeed(ChangesFeed&&) = default;
        ChangesFeed& operator=(ChangesFeed&&) = default;

        void add(const std::vector<ChangeRow>& rows);
        // Old file events (kind file, samples above 0) as folder rows; other events are ignored.
        void addLegacy(const std::vector<Event>& fileEvents);
        // The rows addLegacy makes of the events.
        static std::vector<ChangeRow> legacyRows(const std::vector<Event>& fileEvents);
        // Marks the project boundaries; the feed is spent after it.
        PlaceTree finish();
        // The tree finish would give after `rows` were added, while the feed stays as it was
        // (apart from what it remembers of paths): today's rows still being written. Valid
        // until the feed's next call; the next call takes the rows back out first.
        const PlaceTree& peek(const std::vector<ChangeRow>& rows);

    private:
        struct RootForm {
            uint32_t id = 0;  // stands for the root's text in the feed's keys
            bool admitted = false;
            std::string label;
            std::string path;                     // normalised
            std::vector<std::string> components;  // of its standardized form
        };
        // A distinct (root, path, kind) of change rows, worked out once per feed.
        struct Place {
            std::vector<std::string> path;          // empty once it has a route
            std::optional<PlaceTree::Route> route;  // its nodes in the tree, once walked outside a peek
            // Or a file's nodes through its folder's route: that route, then `leaf` if any.
            const PlaceTree::Route* along = nullptr;
            PlaceTree::Node* leaf = nullptr;
        };
        // What every changed file directly in one folder shares, worked out on the first
        // of them: its place path when the walk from the folder found a boundary
        // (`hasBoundary`) or not (the file's name still to add).
        struct Folder {
            bool usable = false;
            bool hasBoundary = false;
            std::vector<std::string> path;
            std::string placeKey;                   // of `path`, for the file places below it
            bool keptPath = false;                  // every component of `path` one the tree keeps
            std::optional<PlaceTree::Route> route;  // of `path`, once walked outside a peek
        };
        void add(const ChangeRow& row);
        ProjectUnitResolver& units() { return external_ ? *external_ : units_; }
        // With `learn`, the folder of a file row is learnt from it where the row allows.
        Place place(const ChangeRow& row, const RootForm& root, Folder* learn = nullptr);
        // `place` for a file, through its folder's memo where the folder allows one;
        // `taught` tells whether the file made its folder one whose files go through it.
        Place filePlace(const ChangeRow& row, const RootForm& root, bool* taught = nullptr);
        // The nodes of a file below a folder already walked, into `into`; false where the
        // file takes its own place.
        bool throughFolder(const ChangeRow& row, const RootForm& root, Place& into);
        // Takes a peek's rows and marks back out.
        void settle();
        RootForm makeForm(const std::string& root, bool admitted) const;
        static void startKey(std::string& key, const RootForm& form);
        void admit(const std::vector<std::string>& roots);
        const RootForm& form(const std::string& root);

        PlaceTree tree_{PlaceTreeKind::changes};
        std::optional<int64_t> dayStart_, dayEnd_;
        RootAvailability availability_;
        PlacePathMapper mapper_;
        ProjectUnitResolver units_;
        ProjectUnitResolver* external_ = nullptr;
        std::map<std::string, std::string> labels_;
        std::unordered_map<std::string, RootForm> forms_;
        std::map<std::string, std::string> rootsByLabel_;
        // Places that name a changed file itself (components joined by NUL): such a leaf is
        // no folder, so its name never makes it a document package.
        std::unordered_set<std::string> filePlaces_;
        // The same by their leaf, for file places walked outside a peek below a folder whose
        // path the tree keeps as it is: a roll-back never takes such nodes away. Gathered as
        // rows name them and sorted before each marking: a heavy day's rows name these files
        // over and over, and an append costs less than a set's lookup.
        std::vector<const PlaceTree::Node*> fileNodes_;
        size_t sortedFileNodes_ = 0;  // how many of them lead sorted, without repeats
        void noteFileNode(const PlaceTree::Node* leaf);
        const std::vector<const PlaceTree::Node*>& sortedFileNodes();
        // Keyed by the root's form id, path, NUL and the kind: a day holds many buckets of one file.
        std::unordered_map<std::string, Place> places_;
        // Keyed by the root's form id and the folder's text in the row's path.
        std::unordered_map<std::string, Folder> folders_;
        std::string key_, folderKey_, fileKey_, fileName_;
        // The root of the latest row, as rows come in runs of one root, and whether
        // `rootsByLabel_` holds its label's path.
        std::string lastRoot_;
        const RootForm* lastForm_ = nullptr;
        bool lastLabelled_ = false;
        std::optional<std::map<std::string, std::string>> labelsBeforePeek_;
    };

    // Focus time fed a part at a time, with one resolver for every part; equals one `attention`
    // call over all the events in the order fed.
    class AttentionFeed {
    public:
        AttentionFeed(const std::vector<Span>& spans, int64_t pollSeconds, std::optional<int64_t> dayStart,
                      std::optional<int64_t> dayEnd, bool websites, std::shared_ptr<const MountTable> mounts = nullptr);

        void add(const std::vector<Event>& events);
        // One event, its window payload decoded through `payloads` on first need: feeds over
        // the same events share the decoding.
        void add(const Event& event, WindowPayloads& payloads);
        // Whether any window event has been fed, counted or not.
        bool hasWindows() const { return hasWindows_; }
        PlaceTree finish();

    private:
        PlaceTree tree_;
        std::vector<Span> present_;
        int64_t pollSeconds_;
        std::optional<int64_t> dayStart_, dayEnd_;
        bool websites_;
        bool hasWindows_ = false;
        ProjectUnitResolver units_;
    };

    // Folders and projects changed below the admitted roots (plus old file events).
    static PlaceTree changes(const std::vector<ChangeRow>& rows, const std::vector<Event>& legacyFileEvents,
                             std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd, const RootAvailability& roots,
                             PlacePathMapper mapper, ProjectBoundaries boundaries,
                             std::shared_ptr<const MountTable> mounts = nullptr);
    // The same, asking `units` for units and boundaries.
    static PlaceTree changes(const std::vector<ChangeRow>& rows, const std::vector<Event>& legacyFileEvents,
                             std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd, const RootAvailability& roots,
                             PlacePathMapper mapper, ProjectUnitResolver& units);
    // Focus time inside the active spans: by application and document project, or by site.
    static PlaceTree attention(const std::vector<Event>& events, const std::vector<Span>& spans, int64_t pollSeconds,
                               std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd, bool websites,
                               std::shared_ptr<const MountTable> mounts = nullptr);
    // attention without and with `websites`, each window payload decoded once for both (and
    // through `payloads` when given).
    struct AttentionTrees {
        PlaceTree attention{PlaceTreeKind::attention};
        PlaceTree websites{PlaceTreeKind::websites};
    };
    static AttentionTrees attentionTrees(const std::vector<Event>& events, const std::vector<Span>& spans,
                                         int64_t pollSeconds, std::optional<int64_t> dayStart,
                                         std::optional<int64_t> dayEnd, std::shared_ptr<const MountTable> mounts = nullptr,
                                         WindowPayloads* payloads = nullptr);
    // Agent work by agent and working project, split into present and away seconds.
    static PlaceTree agents(const std::vector<AgentWork>& work, const std::vector<Span>& spans, std::optional<Range> range,
                            int64_t now, std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd,
                            PlacePathMapper mapper, std::shared_ptr<const MountTable> mounts = nullptr);
    // The label agents credits each interval of `work` under (its working project's, told
    // apart from the others' projects).
    static std::vector<std::string> agentLabels(const std::vector<AgentWork>& work, PlacePathMapper mapper,
                                                std::shared_ptr<const MountTable> mounts = nullptr);
    // agents into `tree` with the labels agentLabels gave the same work, over the intervals
    // `counts` takes (every one without it).
    static void addAgents(PlaceTree& tree, const std::vector<AgentWork>& work, const std::vector<std::string>& labels,
                          const std::vector<Span>& spans, std::optional<Range> range, int64_t now,
                          std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd,
                          const std::function<bool(size_t)>& counts = {});
    // Where attention ends a window's focus: a poll past its last sample.
    static int64_t windowEnd(const Event& window, int64_t pollSeconds);
    // Where agents ends an interval before the range cuts it: its end, or while open its last
    // activity and openWorkSeconds, never past now.
    static int64_t workEnd(const AgentWork& interval, int64_t now);

    // ceil(length / 900), at least 1; 96 without an end after the start.
    static int slotCount(int64_t dayStart, std::optional<int64_t> dayEnd);
    // Up to 899 s before the start is slot 0; none past the last slot or without a start.
    static std::optional<int> slot(int64_t instant, std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd);
    // Seconds of [start, end) per slot, within the day's slots.
    static PlaceTree::Slots spread(int64_t start, int64_t end, std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd);

    // [app or bundle id, document project] or ["Hidden"]; a fresh resolver with live boundaries.
    static std::vector<std::string> attentionPath(const std::optional<WindowPayload>& payload, std::string_view bundleID);
    static std::vector<std::string> attentionPath(const std::optional<WindowPayload>& payload, std::string_view bundleID,
                                                  ProjectUnitResolver& units);
};

}  // namespace morrowlake
