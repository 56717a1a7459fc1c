#pragma once
// The application's name in every text that names it: the build's bundle name when it is a text,
// otherwise the product's name. Read afresh on each call.
#include <QString>

namespace sorvaline {

QString appDisplayName();

} // namespace sorvaline
