#pragma once
// The refusal of a removal whose open-file check could not be made: the sentence, then what stood in
// the way where that is known, in the user's words.
#include "system/ProcessInspecting.h"

#include <QString>

#include <optional>

namespace sorvaline {

QString useCheckRefusal(const std::optional<UnknownReason>& reason);

} // namespace sorvaline
