// The real program over a Linux developer's home (LinuxDeveloperHome): the first scan, in developer mode,
// finds what the tools keep in the Linux places, and the window shows it on Developer tools, Apps and AI,
// the overview's cards and System Data. Pictures of each page land in screenshots/e2e of the build folder.
#include "LinuxDeveloperHome.h"
#include "SuiteRun.h"
#include "WindowDriver.h"

#include "program/RunProgram.h"
#include "vocabulary/DisplayTexts.h"

#include <QColor>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using e2e::listed;

constexpr int scanLimitMs = 180000;
constexpr int stepLimitMs = 20000;

// The allocated blocks of every file at or below `place`, as the program counts them (folders' own blocks
// left out, links not followed), measured here on its own.
std::int64_t allocatedBytes(const std::filesystem::path& place)
{
    std::int64_t total = 0;
    const auto add = [&](const std::filesystem::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            total += std::int64_t(st.st_blocks) * 512;
    };
    add(place);
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(place, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        add(entry->path());
    return total;
}

} // namespace

class LinuxHomeThroughItsWindow : public QObject {
    Q_OBJECT

public:
    LinuxHomeThroughItsWindow(WindowDriver& window, LinuxDeveloperHome home) : window_(window), home_(std::move(home)) {}

private:
    QQuickItem* waitUntilShown(const std::function<QQuickItem*()>& find, int limitMs = stepLimitMs)
    {
        QQuickItem* found = nullptr;
        static_cast<void>(QTest::qWaitFor([&] { return (found = find()) != nullptr; }, limitMs));
        return found;
    }
    // Opens a section by a click on its sidebar row; whether the row shows selected.
    bool showSection(const QString& section, const QString& title)
    {
        return e2e::openSection(window_, section, title, stepLimitMs);
    }
    // The rows of a tool card, opened when closed; whether every title in `titles` is among them. What
    // the page shows instead lands in `shown`.
    bool cardLists(const QString& source, const QStringList& titles, QString& shown)
    {
        QQuickItem* card = waitUntilShown([&] { return window_.shownNamed(QStringLiteral("toolCard:") + source); }, scanLimitMs);
        if (!card) {
            shown = listed(window_.shownTexts());
            return false;
        }
        window_.settledGrab();
        if (!card->property("isExpanded").toBool())
            if (QQuickItem* disclosure = window_.shownNamed(QStringLiteral("disclosure"), card))
                window_.click(disclosure);
        const auto allListed = [&] {
            for (const QString& title : titles) {
                bool found = false;
                for (QQuickItem* item : window_.visibleItems())
                    found = found || (item->objectName() == QLatin1String("title") && item->property("text").toString() == title);
                if (!found)
                    return false;
            }
            return true;
        };
        if (QTest::qWaitFor(allListed, stepLimitMs))
            return true;
        shown = listed(window_.shownTexts());
        return false;
    }

    // The size the listed row titled `title` reads, in view or scrolled out of it; empty when none does.
    QString rowSize(const QString& title) const
    {
        for (QQuickItem* item : window_.visibleItems())
            if (item->objectName() == QLatin1String("title") && item->property("text").toString() == title)
                if (QQuickItem* row = WindowDriver::ancestorNamed(item, QStringLiteral("row:")))
                    for (QQuickItem* part : window_.visibleItems(row))
                        if (part->objectName() == QLatin1String("size"))
                            return part->property("text").toString();
        return {};
    }

    WindowDriver& window_;
    LinuxDeveloperHome home_;

private Q_SLOTS:
    void initTestCase() { QVERIFY(QTest::qWaitForWindowExposed(window_.window())); }

    void theOnboardingEndsInTheFirstScan()
    {
        const QString failure = e2e::passOnboarding(window_, stepLimitMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QQuickItem* scanButton = waitUntilShown([&] { return window_.shownNamed(QStringLiteral("scanButton")); });
        QVERIFY(scanButton);
        QVERIFY2(waitUntilShown([&] { return window_.shownText(QStringLiteral("Scan"), scanButton); }, scanLimitMs),
                 "the first scan does not end");
    }

    void developerToolsListsTheLinuxPackageCaches()
    {
        QVERIFY(showSection(QStringLiteral("developerAgents"), QStringLiteral("Developer tools")));
        QString shown;
        const bool all = cardLists(QStringLiteral("packageCaches"),
                                   {LinuxDeveloperHome::pipTitle(), LinuxDeveloperHome::goBuildTitle(),
                                    LinuxDeveloperHome::yarnTitle(), LinuxDeveloperHome::pnpmTitle()},
                                   shown);
        window_.picture(QStringLiteral("linux-01-developer-tools"));
        QVERIFY2(all, qPrintable(QStringLiteral("the package caches are not all listed; the page shows ") + shown));
        // Each with the bytes its place takes on disk.
        const std::vector<std::pair<QString, std::filesystem::path>> places = {
            {LinuxDeveloperHome::pipTitle(), home_.cacheFolder() / "pip"},
            {LinuxDeveloperHome::goBuildTitle(), home_.cacheFolder() / "go-build"},
            {LinuxDeveloperHome::yarnTitle(), home_.cacheFolder() / "yarn"},
            {LinuxDeveloperHome::pnpmTitle(), home_.dataFolder() / "pnpm/store"},
        };
        for (const auto& [title, place] : places)
            QCOMPARE(rowSize(title), sorvaline::formatByteCount(allocatedBytes(place)));
    }

    void appsAndAIListsTheModel()
    {
        QVERIFY(showSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")));
        QString shown;
        const bool all = cardLists(QStringLiteral("localModels"), {LinuxDeveloperHome::modelTitle()}, shown);
        window_.picture(QStringLiteral("linux-02-apps-and-ai"));
        QVERIFY2(all, qPrintable(QStringLiteral("the model is not listed; the page shows ") + shown));
    }

    // The everyday cards of the overview count the browsers', the app's and the logs' bytes.
    void theOverviewCountsTheBrowserAppAndLogCaches()
    {
        QVERIFY(showSection(QStringLiteral("overview"), QStringLiteral("Overview")));
        window_.settledGrab();
        window_.picture(QStringLiteral("linux-03-overview"));
        for (const QString& key : {QStringLiteral("browserCaches"), QStringLiteral("appCaches"), QStringLiteral("logs")}) {
            QQuickItem* card = waitUntilShown([&] { return window_.shownNamed(QStringLiteral("card:group:") + key); });
            QVERIFY2(card, qPrintable(QStringLiteral("no card ") + key + QStringLiteral(" among ") + listed(window_.shownTexts())));
            QQuickItem* figure = window_.shownNamed(QStringLiteral("figure"), card);
            const QString text = figure ? figure->property("value").toString() : QString();
            QVERIFY2(!text.isEmpty() && text.contains(QRegularExpression(QStringLiteral("[1-9]"))),
                     qPrintable(key + QStringLiteral(" counts nothing: ") + listed(window_.shownTexts(card))));
        }
    }

    // Shown only, below the rows that can be removed: scrolled into view.
    void systemDataShowsTheDesktopsTrash()
    {
        QVERIFY(showSection(QStringLiteral("systemData"), QStringLiteral("System Data")));
        const auto trashRow = [&]() -> QQuickItem* {
            for (QQuickItem* item : window_.visibleItems())
                if (item->objectName() == QLatin1String("row:systemData.trash"))
                    return item;
            return nullptr;
        };
        QQuickItem* row = waitUntilShown(trashRow);
        QVERIFY2(row, qPrintable(QStringLiteral("no Trash row among ") + listed(window_.shownTexts())));
        QQuickItem* flickable = row->parentItem();
        while (flickable && !flickable->inherits("QQuickFlickable"))
            flickable = flickable->parentItem();
        QVERIFY2(flickable && window_.scrollIntoView(row, flickable), "the Trash row does not scroll into view");
        window_.picture(QStringLiteral("linux-04-system-data"));
        QVERIFY2(window_.shownText(QStringLiteral("Trash"), row),
                 qPrintable(QStringLiteral("the Trash row reads ") + listed(window_.shownTexts(row))));
        // Its files and the Trash's own record of each.
        const QString bytes = sorvaline::formatByteCount(allocatedBytes(home_.dataFolder() / "Trash"));
        QVERIFY2(window_.shownText(bytes, row),
                 qPrintable(QStringLiteral("the Trash row reads ") + listed(window_.shownTexts(row)) +
                            QStringLiteral(", not ") + bytes));
    }
};

int main(int argc, char** argv)
{
    return e2e::inWrittenHome<LinuxDeveloperHome>([&](LinuxDeveloperHome& developerHome, const QByteArray& runtime) {
        // No engine: the Docker source finds none rather than asking the machine's.
        qputenv("DOCKER_HOST", "unix://" + runtime + "/no-docker.sock");
        return e2e::runSuite(argc, argv, [&](WindowDriver& driver) -> std::unique_ptr<QObject> {
            return std::make_unique<LinuxHomeThroughItsWindow>(driver, developerHome);
        });
    });
}

#include "LinuxHomeThroughItsWindow.moc"
