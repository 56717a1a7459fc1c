#pragma once
// Where the bytes of the start-up disk go: the operating system, applications, the user's files, and
// the system data split by bucket, with the reasons some of it cannot be shown.
#include "model/Bucket.h"
#include "model/NotShownReason.h"
#include "system/AccountingInputs.h"

#include <cstdint>
#include <map>
#include <vector>

namespace sorvaline {

struct AccountingResult {
    std::int64_t total = 0;
    std::int64_t used = 0;
    std::int64_t free = 0;
    std::int64_t purgeable = 0;
    std::int64_t macOS = 0;
    std::int64_t apps = 0;
    std::int64_t yourFiles = 0;
    std::int64_t systemData = 0;
    // All five buckets after the derivation; notShown also holds what no region explains.
    std::map<Bucket, std::int64_t> buckets;
    std::int64_t quarantine = 0;
    std::int64_t overcount = 0;
    std::vector<NotShownReason> notShownReasons;
    std::int64_t snapshotCount = 0;
    bool partial = false;
    // The file system's reserve for the administrator, inside the not-shown bytes: `used` counts it.
    std::int64_t reserved = 0;

    // The derivation: system data is what the three parts leave of the used space; the ledger's
    // overcount is added back so that bytes it counted twice do not shrink what stays unexplained.
    static AccountingResult derive(const AccountingInputs& inputs);

    bool operator==(const AccountingResult&) const = default;
};

} // namespace sorvaline
