/*
 * Gives store tests a temporary home and opens a real QuarantineStore in it. Tests move time by
 * changing the shared clock, build items with item(), and compare what the store did with
 * onDisk(), which reads the manifest file itself. The free functions read files and pick one kind
 * of error out of the store's error variant.
 */
#pragma once
// A home folder with the application's store folder, a clock the test sets, and quick items.
#include "actions/QuarantineManifest.h"
#include "actions/QuarantineStore.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace sorvaline {

// Readable failures in test output.
inline void PrintTo(const QuarantineError& error, std::ostream* out)
{
    *out << "QuarantineError(" << int(error.kind) << ", \"" << error.path.toStdString() << "\", " << error.code << ")";
}

} // namespace sorvaline

namespace sorvaline::test {

inline QString qtext(const std::filesystem::path& p)
{
    return QString::fromStdString(p.native());
}

// A file that cannot be opened reads as an empty string, so check that it exists where the
// difference matters.
inline std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses lstat, so a link whose target is gone still counts as something.
inline bool somethingAt(const std::filesystem::path& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

struct StoreFixture {
    TempDir tmp;
    std::filesystem::path home = tmp.makeDir("home");
    std::filesystem::path manifest = home / "Library/Application Support/Sorvaline/quarantine-manifest.json";
    std::filesystem::path root = home / ".Sorvaline-Quarantine";
    std::shared_ptr<QDateTime> clock = std::make_shared<QDateTime>(QDateTime(QDate(2025, 3, 7), QTime(10, 0, 0, 500), Qt::UTC));

    // The lambda shares ownership of the clock, so an open store sees later changes to it.
    QuarantineStore::Clock now() const
    {
        return [clock = clock] { return *clock; };
    }

    // A failed open is recorded as a test failure and yields nullptr, so the caller must not use
    // the result unchecked.
    std::shared_ptr<QuarantineStore> open(QuarantineStore::Seams seams = {},
                                          std::shared_ptr<StoreOperationLock> lock = nullptr) const
    {
        auto store = QuarantineStore::open(manifest, QuarantineStore::makeQuarantineRoot(home), home, now(),
                                           std::move(lock), std::move(seams));
        EXPECT_TRUE(store) << (store ? "" : store.error().description().toStdString());
        return store ? *store : nullptr;
    }

    ScanItem item(std::vector<std::filesystem::path> urls, QString id = QStringLiteral("appCaches.thing")) const
    {
        ScanItem item;
        item.id = std::move(id);
        item.source = SourceID::appCaches;
        item.title = QStringLiteral("Thing");
        item.urls = std::move(urls);
        item.size = 12345;
        item.safety = SafetyLevel::yellow;
        item.action = ActionKind::quarantine();
        return item;
    }

    std::vector<QuarantineEntry> onDisk() const
    {
        auto entries = QuarantineManifest::load(manifest);
        EXPECT_TRUE(entries);
        return entries ? *entries : std::vector<QuarantineEntry>{};
    }
};

// Gives nullptr when the error is of another kind. The pointer leads into the argument and is
// valid only as long as that lives.
template <typename T>
const T* failureOf(const std::variant<QuarantineError, StoreOperationError, OperationCancelled>& error)
{
    return std::get_if<T>(&error);
}

inline QuarantineError quarantineErrorOf(const QuarantineStore::OperationError& error)
{
    const auto* found = std::get_if<QuarantineError>(&error);
    EXPECT_TRUE(found) << "not a quarantine error";
    return found ? *found : QuarantineError{};
}

} // namespace sorvaline::test
