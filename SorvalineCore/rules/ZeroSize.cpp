/*
 * Formats 0 with the shared byte formatter, so its wording comes from there.
 */
#include "rules/ZeroSize.h"

#include "texts/Copy.h"

namespace sorvaline {

QString ZeroSize::text()
{
    return Copy::formatBytes(0);
}

} // namespace sorvaline
