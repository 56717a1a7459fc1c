/*
 * Reads, checks and writes the quarantine's entry list, and settles entries still marked pending.
 * load turns the file's bytes into entries through decode, and each failure on the way is reduced
 * to the same error, so callers cannot tell a damaged file from one that could not be opened.
 * reconcile works on a list already in memory and returns a new one, so its caller must write the
 * result for the settlement to last.
 */
#include "actions/QuarantineManifest.h"

#include "files/FileStatus.h"

#include "actions/ManifestFile.h"
#include "actions/ManifestJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <sys/stat.h>

namespace sorvaline {

namespace {

QuarantineError unreadable()
{
    return QuarantineError{QuarantineError::Kind::manifestUnreadable, {}};
}

enum class Presence { present, missing, unknown };

Presence presence(const std::filesystem::path& path)
{
    // A link is looked at itself, so one whose target is gone still counts as present.
    const auto status = statusOf(path, FollowLinks::no);
    if (status)
        return Presence::present;
    // A failure that does not say the path is missing stays unknown, so reconcile does not take it
    // for an absent file.
    return status.error().isMissing() ? Presence::missing : Presence::unknown;
}


} // namespace

std::expected<QuarantineManifest, QuarantineError> QuarantineManifest::decode(const QByteArray& bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(unreadable());
    const QJsonObject object = document.object();
    const auto version = ManifestJson::integer(object.value(QStringLiteral("version")));
    const QJsonValue entries = object.value(QStringLiteral("entries"));
    if (!version || !entries.isArray())
        return std::unexpected(unreadable());
    QuarantineManifest manifest;
    manifest.version = int(*version);
    for (const auto& value : entries.toArray()) {
        auto entry = QuarantineEntry::fromJson(value);
        // One bad entry refuses the whole file: if it were skipped, the next write would drop it
        // from the disk.
        if (!entry)
            return std::unexpected(unreadable());
        manifest.entries.push_back(std::move(*entry));
    }
    // Compares the number as read, not the int copy, so narrowing cannot make another version look
    // like 1.
    if (*version != currentVersion)
        return std::unexpected(unreadable());
    return manifest;
}

std::expected<std::vector<QuarantineEntry>, QuarantineError> QuarantineManifest::load(const std::filesystem::path& url)
{
    const auto bytes = readManifestFile(url);
    if (!bytes)
        return std::unexpected(unreadable());
    // No file means an empty list, but a damaged file must not, or a later commit would write over
    // its entries.
    if (!*bytes)
        return std::vector<QuarantineEntry>{};
    auto manifest = decode(**bytes);
    if (!manifest)
        return std::unexpected(manifest.error());
    return std::move(manifest->entries);
}

std::expected<void, SystemCallError> QuarantineManifest::write(const std::vector<QuarantineEntry>& entries,
                                                               const std::filesystem::path& url)
{
    return writeManifestFile(currentVersion, entries, url);
}

std::vector<QuarantineEntry> QuarantineManifest::reconcile(const std::vector<QuarantineEntry>& entries)
{
    std::vector<QuarantineEntry> kept;
    kept.reserve(entries.size());
    for (const auto& entry : entries) {
        if (entry.state != QuarantineEntryState::pending) {
            kept.push_back(entry);
            continue;
        }
        // Without this check an entry with no moves would pass the test below as 0 == 0 and be
        // committed.
        if (entry.moves.empty())
            continue;
        std::size_t storedPresent = 0;
        bool storedUnknown = false;
        for (const auto& move : entry.moves) {
            const auto found = presence(move.stored);
            storedPresent += found == Presence::present ? 1 : 0;
            storedUnknown = storedUnknown || found == Presence::unknown;
        }
        // With three moves, three stored files found make the entry committed and one makes it
        // incomplete; none drops it if all three originals are present.
        if (storedPresent == entry.moves.size()) {
            QuarantineEntry settled = entry;
            settled.state = QuarantineEntryState::committed;
            kept.push_back(std::move(settled));
            continue;
        }
        bool originalsPresent = true;
        for (const auto& move : entry.moves) {
            // An original that cannot be examined counts as absent here, which keeps the entry
            // listed.
            if (presence(move.original) != Presence::present) {
                originalsPresent = false;
                break;
            }
        }
        // A stored path that could not be examined may still hold files: the entry must stay listed.
        if (storedPresent == 0 && !storedUnknown && originalsPresent)
            continue; // everything is back where it was
        QuarantineEntry settled = entry;
        settled.state = QuarantineEntryState::incomplete;
        kept.push_back(std::move(settled));
    }
    return kept;
}

} // namespace sorvaline
