#pragma once
// The ordinary string order of file names: Unicode scalar values of their canonical form.
#include <string>
#include <vector>

namespace sorvaline {

// The key names are compared by: the UTF-8 of the NFC form, or the bytes of a name that is not UTF-8.
std::string nameSortKey(const std::string& name);

// Stable: names that are canonically equal keep their order.
void sortNames(std::vector<std::string>& names);

} // namespace sorvaline
