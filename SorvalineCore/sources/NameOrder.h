#pragma once
// The ordinary string order of file names: Unicode scalar values of their canonical form.
#include <string>
#include <vector>

namespace sorvaline {

// Stable: names that are canonically equal keep their order.
void sortNames(std::vector<std::string>& names);

} // namespace sorvaline
