/*
 * Derives the path of each record from the platform's data folder, without touching the disk.
 */
#include "system/StoreLocations.h"

namespace sorvaline {

// applicationSupport_ has to stay the first member declared: members are initialised in
// declaration order, and the others are built from it.
StoreLocations::StoreLocations(const PlatformLayout& layout)
    : applicationSupport_(layout.dataFolder / "Sorvaline"),
      quarantineManifest_(applicationSupport_ / "quarantine-manifest.json"),
      archiveRoot_(applicationSupport_ / "Archives"),
      archiveManifest_(applicationSupport_ / "archive-manifest.json"),
      deletionLog_(applicationSupport_ / "deletions.jsonl"),
      growthLog_(applicationSupport_ / "growth.jsonl"),
      alertLedger_(applicationSupport_ / "alert-ledger.json"),
      operationLock_(applicationSupport_ / "store-operation.lock")
{
}

} // namespace sorvaline
