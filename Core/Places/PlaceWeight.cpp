#include "Core/Places/PlaceWeight.hpp"

#include <cmath>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Core/Foundation/HashCombine.hpp"

namespace morrowlake {

namespace {

// fmax/fmin rather than std::max/min: a NaN argument must not survive the clamp.
double clampedAgentAway(double away, double candidate) { return std::fmin(std::fmax(away, 0.0), std::fmax(candidate, 0.0)); }

}  // namespace

PlaceWeight::PlaceWeight(double here, double away, double agent)
    : here(here), away(away), agent(agent), agentAway(certainAgentAway(here, away, agent)) {}

PlaceWeight::PlaceWeight(double here, double away, double agent, double agentAway)
    : here(here), away(away), agent(agent), agentAway(clampedAgentAway(away, agentAway)) {}

double PlaceWeight::certainAgentAway(double here, double away, double agent) {
    return std::fmin(std::fmax(agent - here, 0.0), std::fmax(away, 0.0));
}

double PlaceWeight::background() const { return std::fmax(away - agentAway, 0.0); }

PlaceWeight PlaceWeight::named() const { return PlaceWeight(here, agentAway, agent, agentAway); }

PlaceWeight PlaceWeight::unnamed() const { return PlaceWeight(0, background(), 0, 0); }

PlaceWeight PlaceWeight::operator+(const PlaceWeight& other) const {
    PlaceWeight sum = *this;
    sum += other;
    return sum;
}

PlaceWeight& PlaceWeight::operator+=(const PlaceWeight& other) {
    here += other.here;
    away += other.away;
    agent += other.agent;
    agentAway = clampedAgentAway(away, agentAway + other.agentAway);
    return *this;
}

PlaceWeight PlaceWeight::operator-(const PlaceWeight& other) const {
    PlaceWeight difference = *this;
    difference -= other;
    return difference;
}

PlaceWeight& PlaceWeight::operator-=(const PlaceWeight& other) {
    here = std::fmax(here - other.here, 0.0);
    away = std::fmax(away - other.away, 0.0);
    agent = std::fmax(agent - other.agent, 0.0);
    agentAway = clampedAgentAway(away, agentAway - other.agentAway);
    return *this;
}

std::optional<PlaceTreeKind> PlaceTreeKind::fromRawValue(std::string_view raw) {
    for (PlaceTreeKind kind : allCases())
        if (kind.rawValue() == raw) return kind;
    return std::nullopt;
}

const std::array<PlaceTreeKind, 4>& PlaceTreeKind::allCases() {
    static const std::array<PlaceTreeKind, 4> cases{PlaceTreeKind::changes, PlaceTreeKind::attention,
                                                    PlaceTreeKind::websites, PlaceTreeKind::agents};
    return cases;
}

std::string_view PlaceTreeKind::rawValue() const {
    switch (value) {
        case changes: return "changes";
        case attention: return "attention";
        case websites: return "websites";
        case agents: return "agents";
    }
    return "changes";
}

std::string_view PlaceTreeKind::displayName() const {
    switch (value) {
        case changes: return "Changes";
        case attention: return "Apps";
        case websites: return "Websites";
        case agents: return "Agents";
    }
    return "Changes";
}

std::string_view PlaceTreeKind::unit() const { return value == changes ? "changes" : "seconds"; }

void to_json(nlohmann::json& json, const PlaceTreeKind& kind) { json = std::string(kind.rawValue()); }

void from_json(const nlohmann::json& json, PlaceTreeKind& kind) {
    std::optional<PlaceTreeKind> found;
    if (json.is_string()) found = PlaceTreeKind::fromRawValue(json.get_ref<const std::string&>());
    if (!found) throw PlaceTreeKindDecodingError();
    kind = *found;
}

}  // namespace morrowlake

std::size_t std::hash<morrowlake::PlaceWeight>::operator()(const morrowlake::PlaceWeight& weight) const noexcept {
    std::size_t seed = 0;
    for (double field : {weight.here, weight.away, weight.agent, weight.agentAway})
        seed = morrowlake::hashCombine(seed, std::hash<double>{}(field));
    return seed;
}
