/*
 * Supplies the setup shared by tests of the archive store: paths inside a temporary home, a shell
 * whose calls a test can intercept, and helpers that read the results straight from disk. A test
 * opens a store through the fixture, archives or restores with it, then compares the manifest file
 * and the folder trees. Stores opened from one fixture share its shell and paths, so opening again
 * stands for a later start of the program on the same data.
 */
#pragma once
// A home folder with the application's archive store, run with the real archive programs (or a shell the
// test scripts around them), and helpers to look at trees and the manifest.
#include "actions/ArchiveManifest.h"
#include "actions/ArchiveStore.h"
#include "model/FileURL.h"
#include "system/ProcessShellRunner.h"

#include "FakeShell.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace sorvaline {

// Sits in the namespace of ArchiveError so that GoogleTest finds it by argument-dependent lookup
// and prints kind and paths in a failed comparison.
inline void PrintTo(const ArchiveError& error, std::ostream* out)
{
    *out << "ArchiveError(" << int(error.kind) << ", \"" << error.path.toStdString() << "\", "
         << error.paths.join(QStringLiteral(", ")).toStdString() << ")";
}

} // namespace sorvaline

namespace sorvaline::test {

inline PlatformLayout::ArchivePrograms realArchivePrograms()
{
    return {"/usr/bin/unzip", "/usr/bin/zipinfo", std::filesystem::path(SORVALINE_TOOLS_BIN_DIR) / "sorvaline-zip"};
}

// The real runner, with a hook that may answer a call in its place (or act around it).
class ScriptedShell : public ShellRunning {
public:
    using Hook = std::function<std::optional<ShellOutcome>(const QString& program, const QStringList& arguments,
                                                           const ShellRunning& real)>;
    // Empty until a test sets it. It may be replaced after a store is open, since the store holds
    // this same shell.
    Hook hook;

    ShellOutcome run(const QString& program, const QStringList& arguments,
                     const std::optional<std::filesystem::path>& workingDirectory = std::nullopt) const override
    {
        // A nullopt answer passes the call on to the real runner, so a hook can merely count or
        // act before the program runs.
        if (hook)
            if (auto answer = hook(program, arguments, real_))
                return *answer;
        return real_.run(program, arguments, workingDirectory);
    }
    ShellOutcome runWithLimit(const QString& program, const QStringList& arguments,
                              const std::optional<std::filesystem::path>& workingDirectory,
                              std::chrono::duration<double> limit) const override
    {
        // Calls with a time limit go past the hook, so a test cannot script them.
        return real_.runWithLimit(program, arguments, workingDirectory, limit);
    }

private:
    ProcessShellRunner real_ = ProcessShellRunner::standard();
};

inline bool isZipCreation(const QStringList& arguments)
{
    // value(0) gives an empty string for an empty list, so a call without arguments simply does
    // not match.
    return arguments.value(0) == QStringLiteral("-c");
}

// The members are initialized in the order they are declared and each path builds on earlier ones,
// so tmp and home must stay first.
struct ArchiveFixture {
    TempDir tmp;
    std::filesystem::path home = tmp.makeDir("home");
    std::filesystem::path support = home / "Library/Application Support/Sorvaline";
    std::filesystem::path manifest = support / "archive-manifest.json";
    std::filesystem::path root = ArchiveStore::defaultRoot(PlatformLayout::forMacOS(home));
    std::shared_ptr<ScriptedShell> shell = std::make_shared<ScriptedShell>();

    std::shared_ptr<ArchiveStore> open(ArchiveStore::Seams seams = {},
                                       std::shared_ptr<StoreOperationLock> lock = nullptr) const
    {
        // The clock stands still, with 900 milliseconds in it, so entries made by any store of the
        // fixture get the same instant.
        auto store = ArchiveStore::open(root, manifest, home, shell, realArchivePrograms(),
                                        [] { return QDateTime(QDate(2025, 3, 7), QTime(12, 0, 0, 900), Qt::UTC); },
                                        std::move(lock), std::move(seams));
        EXPECT_TRUE(store) << (store ? "" : store.error().description().toStdString());
        return store ? *store : nullptr;
    }

    ScanItem item(std::vector<std::filesystem::path> urls, QString id = QStringLiteral("downloads.old")) const
    {
        ScanItem item;
        item.id = std::move(id);
        item.source = SourceID::appCaches;
        item.title = QStringLiteral("Old things");
        item.urls = std::move(urls);
        item.size = 4242;
        item.safety = SafetyLevel::yellow;
        item.action = ActionKind::archive();
        return item;
    }

    // Zipping the `nth` location (counted from 1) fails as on a full disk.
    void failZipCreation(int nth) const
    {
        // The count lives in the hook itself and rises only for zip creations. With nth = 2 the
        // first zip is really made, the second call returns exit code 1, and the third would run
        // for real again.
        shell->hook = [nth, creations = 0](const QString&, const QStringList& arguments,
                                           const ShellRunning&) mutable -> std::optional<ShellOutcome> {
            if (isZipCreation(arguments) && ++creations == nth)
                return FakeShell::result({}, QStringLiteral("disk full"), 1);
            return std::nullopt;
        };
    }

    std::vector<ArchiveEntry> onDisk() const
    {
        // Reads the file afresh instead of asking a store, so it shows what a later open would
        // find.
        auto entries = ArchiveManifest::load(manifest);
        EXPECT_TRUE(entries);
        return entries ? *entries : std::vector<ArchiveEntry>{};
    }
};

inline bool somethingAt(const std::filesystem::path& p)
{
    // lstat looks at the link itself, so a link whose target is gone still counts as something.
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// Every entry below a folder (the folder itself as ""), with what a round trip must keep: type, mode,
// size, modification second, content or link target.
inline std::map<std::string, std::string> describeTree(const std::filesystem::path& top)
{
    std::map<std::string, std::string> found;
    const auto describe = [](const std::filesystem::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec);
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(p, std::ios::binary);
            text += " " + std::string(std::istreambuf_iterator<char>(in), {});
        } else if (S_ISLNK(st.st_mode)) {
            text += " -> " + std::filesystem::read_symlink(p).native();
        }
        return text;
    };
    found[""] = describe(top);
    // is_directory follows links, so the link test must come first, or a link to a folder would be
    // walked as if it were the folder.
    if (!std::filesystem::is_symlink(top) && std::filesystem::is_directory(top)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
            found[std::filesystem::relative(entry.path(), top).native()] = describe(entry.path());
    }
    return found;
}

inline ArchiveError archiveErrorOf(const ArchiveStore::OperationError& error)
{
    // The error is a variant. Another alternative fails the test and yields a default
    // ArchiveError, so the caller can go on.
    const auto* found = std::get_if<ArchiveError>(&error);
    EXPECT_TRUE(found) << "not an archive error";
    return found ? *found : ArchiveError{};
}

} // namespace sorvaline::test
