#pragma once
// The byte count 0 as the interface shows it.
#include <QString>

namespace sorvaline {

namespace ZeroSize {

QString text();

} // namespace ZeroSize

} // namespace sorvaline
