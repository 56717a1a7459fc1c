#pragma once
// Why part of what a source should have listed could not be read.
#include "files/SystemCallError.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorvaline {

enum class ListingFailure { permission, other };

// Absent ones dropped; `other` outweighs `permission`.
std::optional<ListingFailure> combined(const std::vector<std::optional<ListingFailure>>& failures);

// The failure of a listing refused by the system.
ListingFailure listingFailure(const SystemCallError& error);

// The one scan note for folders that could not be read for a reason other than permission.
// Deliberately not a catalogue text: it is the same fixed English note in every language.
inline const QString someFoldersCouldNotBeRead = QStringLiteral("Some folders could not be read.");

} // namespace sorvaline
