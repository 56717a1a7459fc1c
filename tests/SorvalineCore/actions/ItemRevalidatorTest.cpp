/*
 * Drives ItemRevalidator with scripted sources to pin down when a selected item may still be acted
 * on. A test sets what a FakeSource will answer and what the clock and settings say, calls
 * revalidate, and reads the result: nullopt lets the item through, a sentence refuses it. The
 * source's scan counter then shows whether the answer came from a new scan or a shared one. The
 * Revalidation fixture serves the sources that share a rescan; the two Docker tests build their
 * own revalidator round a source that looks again for each action.
 */
#include "actions/DockerImageRemoval.h"
#include "actions/ItemRevalidator.h"
#include "texts/CopyActions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using namespace sorvaline;

namespace {

// A source whose next answer the test sets, and which counts its scans.
class FakeSource : public ScanSource {
public:
    FakeSource(SourceID id, bool developerOnly, bool looksAgain = false)
        : id_(id), developerOnly_(developerOnly), looksAgain_(looksAgain) {}
    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return developerOnly_; }
    bool looksAgainForEachAction() const override { return looksAgain_; }
    ScanResult scan(const ScanContext&) const override
    {
        // Counted before the wait, so a test can see that a scan has begun while the gate still
        // holds it. The result is read after the gate opens.
        ++scans;
        gate.wait();
        std::lock_guard guard(mutex);
        return result;
    }

    Recheck scanToCheck(const ScanContext& context) const override
    {
        // Goes through scan, so a check raises the same counter and waits at the same gate. The
        // scan must come before the lock: scan takes the same mutex, which is not recursive, and
        // would deadlock if it were already held here.
        ScanResult scanned = scan(context);
        std::lock_guard guard(mutex);
        return {std::move(scanned), unanswered};
    }

    void answer(std::vector<ScanItem> items)
    {
        std::lock_guard guard(mutex);
        result = ScanResult{std::move(items), false, {}};
    }
    // The tool's answer when it would not look, as a client whose engine is not running answers.
    void refuse(std::optional<ShellResult> answer)
    {
        std::lock_guard guard(mutex);
        unanswered = std::move(answer);
    }

    mutable std::atomic<int> scans{0};
    // Starts out open: the promise is already fulfilled, so wait returns at once. A test that
    // wants to hold a scan replaces the gate before the first call, as scan reads it without the
    // mutex.
    std::shared_future<void> gate = [] {
        std::promise<void> open;
        open.set_value();
        return open.get_future().share();
    }();

private:
    SourceID id_;
    bool developerOnly_;
    bool looksAgain_;
    mutable std::mutex mutex;
    ScanResult result;
    std::optional<ShellResult> unanswered;
};

ScanItem item(const QString& id, std::vector<std::filesystem::path> urls, std::int64_t size = 100)
{
    ScanItem i;
    i.id = id;
    i.source = SourceID::logs;
    i.urls = std::move(urls);
    i.size = size;
    i.safety = SafetyLevel::green;
    i.action = ActionKind::quarantine();
    return i;
}

struct Revalidation {
    std::shared_ptr<FakeSource> logs = std::make_shared<FakeSource>(SourceID::logs, false);
    std::shared_ptr<FakeSource> xcode = std::make_shared<FakeSource>(SourceID::xcode, true);
    QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(10, 0), Qt::UTC);
    bool developerMode = true;
    ScanOptions options;
    // The callbacks read the fields at each call, so a test changes the clock or settings by
    // assigning to them. They hold this object's address, so a Revalidation must stay where it was
    // built. The sources are declared above because members are initialised in order of
    // declaration and this one uses them.
    ItemRevalidator revalidator{{logs, xcode},
                                [this] {
                                    ScanContext context;
                                    context.home = "/home/me";
                                    context.now = now;
                                    context.developerMode = developerMode;
                                    context.options = options;
                                    return context;
                                },
                                [this] { return now; }};
};

// Two locations, so that tests can reorder them or drop one.
const ScanItem selected = item(QStringLiteral("logs.App"), {"/home/me/Library/Logs/App", "/home/me/Library/Logs/App2"});

} // namespace

TEST(ItemRevalidator, SharesOneRescanPerSourceForThirtySeconds)
{
    Revalidation s;
    s.logs->answer({selected});
    // The five calls come at 0, 5, 10, 15 and 20 seconds, all within the thirty seconds that one
    // scan serves.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.revalidator.revalidate(selected), std::nullopt);
        s.now = s.now.addSecs(5);
    }
    EXPECT_EQ(s.logs->scans, 1);
    // 31 seconds after the first scan, which is the age that counts. The last call was only 11
    // seconds ago, so this also shows that using a scan does not renew it.
    s.now = QDateTime(QDate(2025, 3, 7), QTime(10, 0, 31), Qt::UTC);
    EXPECT_EQ(s.revalidator.revalidate(selected), std::nullopt);
    EXPECT_EQ(s.logs->scans, 2);
}

// An engine can change between two actions a second apart: each item is checked against its own scan,
// and a change since the last check refuses it.
TEST(ItemRevalidator, ASourceThatLooksAgainSharesNoRescan)
{
    auto docker = std::make_shared<FakeSource>(SourceID::docker, true, true);
    QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(10, 0), Qt::UTC);
    ItemRevalidator revalidator{{docker},
                                [&] {
                                    ScanContext context;
                                    context.now = now;
                                    context.developerMode = true;
                                    return context;
                                },
                                [&] { return now; }};
    ScanItem image = item(QStringLiteral("docker.image.sha256:ab"), {});
    image.source = SourceID::docker;
    image.action = ActionKind::command({QStringLiteral("/usr/bin/docker"), QStringLiteral("image"), QStringLiteral("rm"),
                                        QStringLiteral("app:1"), QStringLiteral("app:2")});
    docker->answer({image});
    EXPECT_EQ(revalidator.revalidate(image), std::nullopt);
    ScanItem retagged = image;
    // The tags are part of the command, so a third tag gives the fresh item another action than
    // the selected one and the check refuses it.
    retagged.action = ActionKind::command({QStringLiteral("/usr/bin/docker"), QStringLiteral("image"), QStringLiteral("rm"),
                                           QStringLiteral("app:1"), QStringLiteral("app:2"), QStringLiteral("app:prod")});
    docker->answer({retagged});
    now = now.addSecs(1);
    EXPECT_EQ(revalidator.revalidate(image), Copy::itemChangedSinceScan());
    ScanItem used = image;
    // Only the reason is set and the safety stays green; the reason alone refuses the item and
    // comes back word for word.
    used.lockReason = QStringLiteral("Containers use this image. Remove those containers first to make it available.");
    docker->answer({used});
    EXPECT_EQ(revalidator.revalidate(image), used.lockReason);
    // One scan per call, though the calls are at most a second apart and the last two share the
    // same clock reading.
    EXPECT_EQ(docker->scans, 3);
}

// An engine that stopped before the check lists nothing: the item is refused for the engine, in the words
// its removal would have met, not as changed; an item simply gone is still changed.
TEST(ItemRevalidator, AnItemWhoseToolWouldNotLookIsRefusedForThatReason)
{
    auto docker = std::make_shared<FakeSource>(SourceID::docker, true, true);
    ItemRevalidator revalidator{{docker},
                                [] {
                                    ScanContext context;
                                    context.developerMode = true;
                                    return context;
                                },
                                [] { return QDateTime(QDate(2025, 3, 7), QTime(10, 0), Qt::UTC); }};
    ScanItem image = item(QStringLiteral("docker.image.sha256:ab"), {});
    image.source = SourceID::docker;
    const QStringList command{QStringLiteral("/usr/bin/docker"), QStringLiteral("image"), QStringLiteral("rm"),
                              QStringLiteral("app:1")};
    image.action = ActionKind::command(command);
    const struct {
        const char* name;
        ShellResult answer;
        QString expected;
    } rows[] = {
        {"not running",
         ShellResult(1, {}, QStringLiteral("Cannot connect to the Docker daemon at unix:///run/user/1000/docker.sock. "
                                           "Is the docker daemon running?\n")),
         QStringLiteral("Docker did not remove it: Cannot connect to the Docker daemon at unix:///run/user/1000/docker.sock. "
                        "Is the docker daemon running?")},
        {"the socket refused", ShellResult(1, {}, QStringLiteral("Error: permission denied while trying to connect\n")),
         QStringLiteral("Docker did not remove it: permission denied while trying to connect")},
        {"no words", ShellResult(125, {}, {}), QStringLiteral("The command ended with exit code 125.")},
    };
    // The source lists nothing in each row, so only the refusal tells an engine that is down from
    // an image that is gone. The expected sentences drop the trailing line break and the leading
    // "Error: ", and name the exit code when there is no text. For the comparison with the
    // removal, mid(3) cuts the program, "image" and "rm" off the command and leaves the tag
    // "app:1".
    for (const auto& row : rows) {
        docker->answer({});
        docker->refuse(row.answer);
        const auto refused = revalidator.revalidate(image);
        ASSERT_TRUE(refused) << row.name;
        EXPECT_EQ(refused->toStdString(), row.expected.toStdString()) << row.name;
        // The words the removal itself gives when the client answers so.
        EXPECT_EQ(*refused, DockerImageRemoval::read(row.answer, QStringLiteral("sha256:ab"), command.mid(3)).keptSentence())
            << row.name;
    }
    // The list is still empty but the tool now has no complaint, so the item counts as gone.
    docker->refuse(std::nullopt);
    EXPECT_EQ(revalidator.revalidate(image), Copy::itemChangedSinceScan());
}

// The clock stands still for the first three calls, so age cannot explain the extra scans: a
// changed option and a changed developer mode each cause one. The last step sets the clock back an
// hour, which makes the scan's age negative; a bare "less than thirty seconds old" test would
// still accept it.
TEST(ItemRevalidator, RescansWhenTheSettingsOrTheClockChange)
{
    Revalidation s;
    s.logs->answer({selected});
    s.revalidator.revalidate(selected);
    s.options.idleDays = 60;
    s.revalidator.revalidate(selected);
    EXPECT_EQ(s.logs->scans, 2);
    s.developerMode = false;
    s.revalidator.revalidate(selected);
    EXPECT_EQ(s.logs->scans, 3);
    s.now = s.now.addSecs(-3600); // the clock went back
    s.revalidator.revalidate(selected);
    EXPECT_EQ(s.logs->scans, 4);
}

TEST(ItemRevalidator, CallersDuringARunningRescanWaitForTheSameOne)
{
    Revalidation s;
    s.logs->answer({selected});
    std::promise<void> open;
    s.logs->gate = open.get_future().share();
    std::vector<std::future<std::optional<QString>>> answers;
    for (int i = 0; i < 4; ++i)
        answers.push_back(std::async(std::launch::async, [&] { return s.revalidator.revalidate(selected); }));
    // Waits until one scan is held at the gate. A caller that arrives later, even after the gate
    // opens, finds a scan of the same clock reading, so the count stays at one whichever thread is
    // first.
    while (s.logs->scans == 0)
        std::this_thread::yield();
    open.set_value();
    for (auto& answer : answers)
        EXPECT_EQ(answer.get(), std::nullopt);
    EXPECT_EQ(s.logs->scans, 1);
}

TEST(ItemRevalidator, AcceptsOnlyTheSameUnlockedItemAtTheSameLocations)
{
    const QString changed = Copy::itemChangedSinceScan();
    const QString running = QStringLiteral("App is running. Close it to clean this up.");

    auto grown = selected;
    // Size and title may differ without a refusal: a log folder that grew is still the same item.
    grown.size = 99999;
    grown.title = QStringLiteral("renamed");
    auto locked = selected;
    locked.safety = SafetyLevel::locked;
    locked.lockReason = running;
    auto lockedSilently = selected;
    // Locked with no reason to show, so the general "changed" sentence stands in.
    lockedSilently.safety = SafetyLevel::locked;
    auto reasoned = selected;
    reasoned.lockReason = running;
    auto reordered = selected;
    std::swap(reordered.urls[0], reordered.urls[1]);
    auto otherAction = selected;
    otherAction.action = ActionKind::archive();
    auto fewer = selected;
    fewer.urls.pop_back();

    struct Case {
        const char* name;
        std::vector<ScanItem> fresh;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"grown but the same", {grown}, std::nullopt},
        {"gone", {item(QStringLiteral("logs.Other"), {})}, changed},
        {"now locked with a reason", {locked}, running},
        {"now locked without one", {lockedSilently}, changed},
        {"a lock reason on an unlocked item", {reasoned}, running},
        {"locations reordered", {reordered}, changed},
        {"another action", {otherAction}, changed},
        {"fewer locations", {fewer}, changed},
        {"the first match decides", {grown, locked}, std::nullopt},
    };
    // A new fixture for each case, or the first case's scan would be shared with the rest. The
    // last case puts two items with the same id in one answer; the locked one comes second and is
    // not consulted.
    for (const auto& c : cases) {
        Revalidation s;
        s.logs->answer(c.fresh);
        EXPECT_EQ(s.revalidator.revalidate(selected), c.expected) << c.name;
    }
}

TEST(ItemRevalidator, ADeveloperItemWithDeveloperModeOffHasChanged)
{
    Revalidation s;
    s.developerMode = false;
    auto xcodeItem = selected;
    xcodeItem.source = SourceID::xcode;
    s.xcode->answer({xcodeItem});
    EXPECT_EQ(s.revalidator.revalidate(xcodeItem), Copy::itemChangedSinceScan());
    // Refused without a scan: the mode is checked before the source is asked.
    EXPECT_EQ(s.xcode->scans, 0);

    auto unknownSource = selected;
    // No source in this fixture has the docker id, and an item that cannot be looked up is refused
    // like a changed one.
    unknownSource.source = SourceID::docker;
    EXPECT_EQ(s.revalidator.revalidate(unknownSource), Copy::itemChangedSinceScan());
}
