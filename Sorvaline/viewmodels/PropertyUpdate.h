#pragma once
// Observable fields notify only on a real change: store the value, and say whether it differed.
#include <utility>

namespace sorvaline {

template <typename T, typename U>
bool updateField(T& field, U&& value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace sorvaline
