#pragma once

#include <cstdint>

namespace morrowlake {

// The four numbers of a retention policy; the policy adds the calendar it computes days in.
struct RetentionPolicyConfiguration {
    int64_t rawRetentionDays = 14;
    int64_t rawRetentionDaysOverBudget = 7;
    int64_t maxRetentionDaysWithoutDigest = 45;
    int64_t budgetBytes = 262144000;  // 250 MiB

    bool operator==(const RetentionPolicyConfiguration&) const = default;

    static constexpr RetentionPolicyConfiguration standard() { return {}; }
};

}  // namespace morrowlake
