#include "system/StoreLocations.h"

#include "system/ArchiveStoreRoot.h"

namespace sorvaline {

StoreLocations::StoreLocations(const std::filesystem::path& home)
    : applicationSupport_(home / "Library" / "Application Support" / "Sorvaline"),
      quarantineManifest_(applicationSupport_ / "quarantine-manifest.json"),
      archiveRoot_(archiveStoreDefaultRoot(home)),
      archiveManifest_(applicationSupport_ / "archive-manifest.json"),
      deletionLog_(applicationSupport_ / "deletions.jsonl"),
      growthLog_(applicationSupport_ / "growth.jsonl"),
      alertLedger_(applicationSupport_ / "alert-ledger.json"),
      operationLock_(applicationSupport_ / "store-operation.lock")
{
}

} // namespace sorvaline
