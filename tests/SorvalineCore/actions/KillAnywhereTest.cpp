// An archive, an archive restore, a batch of regenerable removals and a worktree removal stopped dead by
// SIGKILL at moments spread over the whole run: afterwards the stores open, nothing is left half settled,
// every file is in its place, in the quarantine, or in an archive whose zip holds it as it was, and the
// archive store holds no folder that no entry owns.
#include "actions/ArchiveStore.h"
#include "actions/QuarantineStore.h"
#include "actions/RegenerableRemoval.h"
#include "actions/WorktreeRemoval.h"

#include "ArchiveFixture.h"
#include "FakeProcessInspector.h"
#include "GitRepos.h"
#include "KilledChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each moment gets a run of its own, so the four tests make 48 killed runs, each with its own data
// to set up; raising this lengthens them all.
constexpr int killsPerOperation = 12;

// Moments spread over a run that takes `span`, drawn the same way on every run of the test.
std::vector<std::chrono::microseconds> killMoments(std::chrono::microseconds span, unsigned seed)
{
    // The seed fixes the draw, but the span is measured anew each time, so the moments still
    // stretch or shrink with the speed of the machine.
    std::mt19937 draw(seed);
    // The upper bound must not lie below the lower one, so a span of zero still gives the valid
    // range 0 to 1.
    std::uniform_int_distribution<std::int64_t> within(0, std::max<std::int64_t>(span.count(), 1));
    std::vector<std::chrono::microseconds> moments;
    for (int i = 0; i < killsPerOperation; ++i)
        moments.emplace_back(within(draw));
    return moments;
}

// Two locations of a few dozen files each, so that a kill can land inside a deletion or a move.
struct ArchiveKillFixture : ArchiveFixture {
    std::vector<fs::path> locations;
    // Runs parallel to locations: trees[i] describes locations[i] as it was before anything
    // touched it.
    std::vector<std::map<std::string, std::string>> trees;

    ArchiveKillFixture()
    {
        for (const char* name : {"a", "b"}) {
            // The length grows with the number, from 1000 bytes for f0 to 1039 for f39, so no two
            // files of a location are equal.
            for (int i = 0; i < 40; ++i)
                tmp.writeFile(fs::path("home/proj") / name / ("f" + std::to_string(i)), std::string(1000 + i, 'x'));
            locations.push_back(home / "proj" / name);
            trees.push_back(describeTree(locations.back()));
        }
    }

    // The tree the member's zip holds, extracted apart from everything else.
    std::map<std::string, std::string> zipTree(const ArchiveEntry& entry, const ArchiveMember& member) const
    {
        // Entry id and zip name together give each zip its own folder, so what one extraction
        // leaves cannot mix with another.
        const auto into = tmp / ("check-" + entry.idText().toStdString() + "-" + member.zipName.toStdString());
        fs::create_directories(into);
        const auto result = ProcessShellRunner::standard().run(
            QStringLiteral("/usr/bin/unzip"),
            {QStringLiteral("-q"), QString::fromStdString((entry.archiveURL / member.zipName.toStdString()).native()),
             QStringLiteral("-d"), QString::fromStdString(into.native())});
        // An empty map cannot equal the recorded tree of forty files, so a zip that unzip rejects
        // counts as not holding the location.
        if (!result || result->status != 0)
            return {};
        return describeTree(into / member.contentPath.toStdString());
    }

    // Every location is whole where it was, or an entry's zip holds it as it was.
    void expectNothingLost() const
    {
        // Opened anew in this process after the child is dead, as a next start of the program
        // would. The entries are judged as this opening leaves them, and a state other than
        // committed or incomplete fails.
        auto store = open();
        ASSERT_TRUE(store) << "the store does not open";
        const auto entries = store->entries();
        for (const auto& entry : entries)
            EXPECT_TRUE(entry.state == ArchiveEntryState::committed || entry.state == ArchiveEntryState::incomplete)
                << "entry left unsettled in state " << int(entry.state);
        for (std::size_t i = 0; i < locations.size(); ++i) {
            if (describeTree(locations[i]) == trees[i])
                continue;
            // The original path is compared first and a match ends the extracting, so only zips
            // made from this location are unpacked. A zip counts only if its whole tree equals the
            // recorded one.
            bool archived = false;
            for (const auto& entry : entries)
                for (const auto& member : entry.members)
                    archived = archived || (member.original == locations[i] && zipTree(entry, member) == trees[i]);
            EXPECT_TRUE(archived) << locations[i] << " is neither whole in its place nor in an archive";
        }
        // Nothing in the archive store takes space that no entry accounts for.
        if (somethingAt(root)) {
            // A kill before the store made its root leaves no folder to list, hence the check
            // above. Each name found here must be the id of an entry: a folder made before its
            // entry was recorded, or left after the entry went, fails.
            for (const auto& found : fs::directory_iterator(root)) {
                const auto name = found.path().filename().native();
                EXPECT_TRUE(std::ranges::any_of(entries, [&](const ArchiveEntry& e) { return e.idText().toStdString() == name; }))
                    << name << " is in the archive store but no entry owns it";
            }
        }
    }
};

} // namespace

TEST(KillAnywhere, AnArchiveKilledAnywhereLosesNothing)
{
    const ArchiveKillFixture timed;
    // One full run in a child measures the span, store opening included, so the kills can fall in
    // any phase. Each kill below then works on a fixture of its own.
    const auto span = durationInChild([&] { (void)timed.open()->archive(timed.item(timed.locations)); });
    for (const auto moment : killMoments(span, 1)) {
        SCOPED_TRACE("killed after " + std::to_string(moment.count()) + " us");
        ArchiveKillFixture f;
        // A run faster than the timed one may finish before the kill; the checks accept that
        // outcome too.
        killAfter(moment, [&] { (void)f.open()->archive(f.item(f.locations)); });
        f.expectNothingLost();
    }
}

TEST(KillAnywhere, AnArchiveRestoreKilledAnywhereLosesNothing)
{
    // The archive is made here, in the parent and outside the timed part, so the kills land on the
    // restore and not on the archiving. The fixture is held by pointer so that handing it out does
    // not move it. If archiving fails, the failure is recorded and a null id returned, as a lambda
    // that returns a value cannot use ASSERT.
    const auto archivedFixture = [] {
        auto f = std::make_unique<ArchiveKillFixture>();
        const auto entry = f->open()->archive(f->item(f->locations));
        EXPECT_TRUE(entry);
        return std::pair{std::move(f), entry ? entry->id : QUuid()};
    };
    const auto timed = archivedFixture();
    const auto span = durationInChild([&] { (void)timed.first->open()->restoreEntry(timed.second); });
    for (const auto moment : killMoments(span, 2)) {
        SCOPED_TRACE("killed after " + std::to_string(moment.count()) + " us");
        auto [f, id] = archivedFixture();
        killAfter(moment, [&] { (void)f->open()->restoreEntry(id); });
        // Midway a location may be missing or partial, which passes only while the entry's zip
        // still holds all of it.
        f->expectNothingLost();
    }
}

namespace {

// Three regenerable folders removed one after another, and a sibling that is not part of the batch.
struct RegenerableKillFixture {
    TempDir tmp;
    fs::path home = tmp.makeDir("home");
    fs::path build = tmp.makeDir("home/Build");
    std::vector<fs::path> targets;
    std::vector<std::map<std::string, std::string>> trees;
    std::map<std::string, std::string> keep;

    RegenerableKillFixture()
    {
        for (const char* name : {"one", "two", "three"}) {
            for (int i = 0; i < 40; ++i)
                tmp.writeFile(fs::path("home/Build") / name / "sub" / ("f" + std::to_string(i)), std::string(1000, 'r'));
            targets.push_back(build / name);
            trees.push_back(describeTree(targets.back()));
        }
        tmp.writeFile("home/Build/keep/file", "keep");
        keep = describeTree(build / "keep");
    }

    void removeAll() const
    {
        RegenerablePattern pattern;
        pattern.id = QStringLiteral("test.build");
        pattern.root = RegenerablePattern::Root::home;
        pattern.relativePath = QStringLiteral("Build/*");
        // The clock handed in runs a year ahead, so by it the files written a moment ago are long
        // unused.
        const RegenerableRemoval removal(RegenerableRoots{home, std::nullopt, std::nullopt},
                                         std::make_shared<FakeProcessInspector>(),
                                         [] { return QDateTime::currentDateTimeUtc().addDays(365); });
        // In order and one at a time: a kill during "two" should find "one" gone and "three"
        // whole.
        for (const auto& target : targets) {
            ScanItem item;
            item.id = QStringLiteral("test.build.") + QString::fromStdString(target.filename().native());
            item.urls = {target};
            item.action = ActionKind::removeRegenerable(pattern.id);
            (void)removal.remove(item, pattern);
        }
    }
};

} // namespace

TEST(KillAnywhere, ABatchOfRegenerableRemovalsKilledAnywhereTouchesNothingElse)
{
    const RegenerableKillFixture timed;
    const auto span = durationInChild([&] { timed.removeAll(); });
    for (const auto moment : killMoments(span, 3)) {
        SCOPED_TRACE("killed after " + std::to_string(moment.count()) + " us");
        RegenerableKillFixture f;
        killAfter(moment, [&] { f.removeAll(); });
        EXPECT_EQ(describeTree(f.build / "keep"), f.keep);
        // A target is whole under its own name or gone from it: what a deletion leaves half done lies
        // only under a hidden name, where the scan finds it again.
        for (std::size_t i = 0; i < f.targets.size(); ++i) {
            // A missing target is fine at any moment; one that still has its name must have all
            // forty files.
            if (somethingAt(f.targets[i])) {
                EXPECT_EQ(describeTree(f.targets[i]), f.trees[i]) << f.targets[i] << " is half removed";
            }
        }
        // Catches strays: beside the sibling and the targets, only names with the leftover prefix
        // may appear in the folder.
        for (const auto& entry : fs::directory_iterator(f.build)) {
            const auto name = entry.path().filename().native();
            EXPECT_TRUE(name == "keep" || name.starts_with(removalLeftoverPrefix)
                        || std::ranges::find(f.targets, entry.path()) != f.targets.end())
                << name;
        }
    }
}

namespace {

class WorktreeKill : public GitRepos {
protected:
    std::filesystem::path manifest() const
    {
        return home_ / "Library/Application Support/Sorvaline/quarantine-manifest.json";
    }
    std::shared_ptr<QuarantineStore> openStore() const
    {
        // Each call opens the store afresh from the manifest on disk, so the child that dies and
        // the parent that checks share only files. On failure the caller gets a null pointer,
        // which the test must check before use.
        auto store = QuarantineStore::open(manifest(), QuarantineStore::makeQuarantineRoot(home_), home_,
                                           [] { return QDateTime(QDate(2025, 3, 7), QTime(10, 0), Qt::UTC); });
        EXPECT_TRUE(store) << "the quarantine store does not open";
        return store ? *store : nullptr;
    }

    // A merged worktree with an ignored ".env" that the removal keeps in the quarantine.
    fs::path makeWorktree(const std::string& name)
    {
        // The first call makes the repository, and later worktrees share it. The ignore rule is
        // committed before any branch is made, so each worktree has it and its ".env" stays out of
        // git.
        if (repo_.empty()) {
            repo_ = makeRepo("home/repo");
            commitFile(repo_, ".gitignore", ".env\n");
        }
        const auto worktree = home_ / name;
        git(repo_, {"worktree", "add", "-q", "-b", QString::fromStdString(name), QString::fromStdString(worktree.native())});
        commitFile(worktree, "work-" + name + ".txt", "work\n");
        // A fast-forward works because the branch starts at the repository's current commit and
        // nothing is committed there in between. A commit to the repository between these steps
        // would make the merge fail.
        git(repo_, {"merge", "-q", "--ff-only", QString::fromStdString(name)});
        // The name is part of the content, so one worktree's file cannot pass for another's in the
        // quarantine.
        writeText(worktree / ".env", "SECRET=" + name + "\n");
        return worktree;
    }

    void removeWorktree(const fs::path& worktree) const
    {
        auto shell = std::make_shared<ProcessShellRunner>(runner_);
        // The store is opened here, inside the child, so a kill can also land while it opens.
        const WorktreeRemoval removal(shell, std::make_shared<FakeProcessInspector>(), openStore(), home_,
                                      [] { return QDateTime::currentDateTimeUtc(); },
                                      [] { return ScanOptions::make(30, 7, false); }, ToolLocator{});
        ScanItem item;
        item.id = QStringLiteral("worktrees.") + QString::fromStdString(worktree.native());
        item.source = SourceID::worktrees;
        (void)removal.remove(item, QString::fromStdString(repo_.native()), QString::fromStdString(worktree.native()));
    }

    // Empty until the first makeWorktree, which must therefore come before removeWorktree.
    fs::path repo_;
};

} // namespace

TEST_F(WorktreeKill, AWorktreeRemovalKilledAnywhereLosesNothing)
{
    // Also creates the repository, which keeps that work out of the timed span.
    const auto timed = makeWorktree("timed");
    const auto span = durationInChild([&] { removeWorktree(timed); });
    int n = 0;
    // Unlike the tests above, all rounds share one repository and one quarantine. Each round
    // starts from what the earlier kills left, and the entry check covers their entries too.
    for (const auto moment : killMoments(span, 4)) {
        SCOPED_TRACE("killed after " + std::to_string(moment.count()) + " us");
        const std::string name = "wt" + std::to_string(n++);
        const auto worktree = makeWorktree(name);
        killAfter(moment, [&] { removeWorktree(worktree); });

        auto store = openStore();
        ASSERT_TRUE(store);
        const auto entries = store->entries();
        for (const auto& entry : entries)
            EXPECT_TRUE(entry.state == QuarantineEntryState::committed || entry.state == QuarantineEntryState::incomplete)
                << "entry left unsettled";
        const std::string secret = "SECRET=" + name + "\n";
        // Whole in its place is enough. A missing or shortened file goes on to the search, where a
        // move from this very path must have stored the full content.
        if (test::fileContents(worktree / ".env") == secret)
            continue;
        bool kept = false;
        for (const auto& entry : entries)
            for (const auto& move : entry.moves)
                kept = kept || (move.original == worktree / ".env" && test::fileContents(move.stored) == secret);
        EXPECT_TRUE(kept) << ".env is neither in its place nor in the quarantine";
    }
}
