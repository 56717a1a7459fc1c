#pragma once
// Why emptying the quarantine left an entry in place.
#include <QString>

#include <array>
#include <optional>

namespace sorvaline {

enum class QuarantinePurgeSkipReason { diskNotConnected, rootUnusable, outsideQuarantine, deleteFailed, invalidEntry };

inline constexpr std::array<QuarantinePurgeSkipReason, 5> allQuarantinePurgeSkipReasons = {
    QuarantinePurgeSkipReason::diskNotConnected, QuarantinePurgeSkipReason::rootUnusable,
    QuarantinePurgeSkipReason::outsideQuarantine, QuarantinePurgeSkipReason::deleteFailed,
    QuarantinePurgeSkipReason::invalidEntry};

QString rawValue(QuarantinePurgeSkipReason reason);
std::optional<QuarantinePurgeSkipReason> quarantinePurgeSkipReasonFromRaw(const QString& raw);

// The sentence shown for the reason, in the user's language.
QString message(QuarantinePurgeSkipReason reason);

} // namespace sorvaline
