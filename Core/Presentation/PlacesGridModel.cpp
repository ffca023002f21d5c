#include "Core/Presentation/PlacesGridModel.hpp"

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Foundation/CountFormatting.hpp"

namespace morrowlake {

std::string PlacesGridModel::Column::spokenLabel() const {
    if (granularity == RangeGranularity::week) return "Week " + label;
    return label + " " + sublabel;
}

int64_t PlacesGridModel::Group::headlineTotal() const {
    if (kind == PlaceTreeKind::agents && coverage && *coverage > 0) return *coverage;
    return here + away;
}

std::string PlacesGridModel::Group::totalText(const Locale& locale) const {
    if (kind == PlaceTreeKind::changes) {
        int64_t count = here + away;
        return CountFormatting::count(count, locale) + (count == 1 ? " change" : " changes");
    }
    return ActiveTimeFormatting::duration(headlineTotal());
}

PlacesGridModel PlacesGridModel::empty(const RangeNavigation& range, const Calendar& calendar) {
    PlacesGridModel model;
    model.range = range;
    model.title = range.title(calendar);
    return model;
}

bool PlacesGridModel::isEmpty() const {
    for (const Group& group : groups)
        if (!group.rows.empty()) return false;
    return true;
}

std::vector<PlacesGridModel::Row> PlacesGridModel::rows() const {
    std::vector<Row> all;
    for (const Group& group : groups) all.insert(all.end(), group.rows.begin(), group.rows.end());
    return all;
}

int64_t PlacesGridModel::totalActiveMinutes() const {
    int64_t total = 0;
    for (const Column& column : columns) total += column.activeMinutes;
    return total;
}

const PlacesGridModel::Row* PlacesGridModel::row(std::string_view id) const {
    for (const Group& group : groups)
        for (const Row& candidate : group.rows)
            if (candidate.id == id) return &candidate;
    return nullptr;
}

const PlacesGridModel::Row* PlacesGridModel::rowAt(int index) const {
    if (index < 0) return nullptr;
    size_t left = static_cast<size_t>(index);
    for (const Group& group : groups) {
        if (left < group.rows.size()) return &group.rows[left];
        left -= group.rows.size();
    }
    return nullptr;
}

const PlacesGridModel::Cell* PlacesGridModel::cell(int row, int column) const {
    const Row* found = rowAt(row);
    if (found == nullptr || column < 0 || static_cast<size_t>(column) >= found->cells.size()) return nullptr;
    return &found->cells[static_cast<size_t>(column)];
}

const PlacesGridModel::Column* PlacesGridModel::column(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= columns.size()) return nullptr;
    return &columns[static_cast<size_t>(index)];
}

}  // namespace morrowlake
