// The real program over a home with nothing of its own for Developer tools: the stand-in Docker engine's
// images are all that page lists. The engine stops while the sheet that confirms an apply of one of them is
// open, so the page is left with nothing to list, and the apply's summary must still show there, where the
// apply was made, naming the engine that is not running rather than an item that changed.
#include "DockerStandIn.h"
#include "SuiteRun.h"
#include "WindowDriver.h"

#include "program/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

using e2e::listed;

constexpr int scanLimitMs = 180000;
constexpr int applyLimitMs = 90000;
constexpr int stepLimitMs = 20000;

const QString alpineImageID =
    QStringLiteral("sha256:3f57d9401f8d42f986df300f0c69192fc41da28ccc8d797829467780db3dd741");
const QString alpineTitle = QStringLiteral("Docker image alpine:3.19, alpine:latest");

// A home the program finds empty: nothing in it for any source. Developer mode is on, as a user turns it on
// in Settings: without a coding agent's folder it starts off, and Developer tools would list nothing.
struct EmptyHome {
    std::filesystem::path home;
    bool write(QString& error) const
    {
        const QString folder = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QFile settings(folder + QStringLiteral("/com.marrowfield.sorvaline.json"));
        if (folder.isEmpty() || !QDir().mkpath(folder) || !settings.open(QIODevice::WriteOnly) ||
            settings.write("{\"developerMode\": true}\n") < 0) {
            error = QStringLiteral("the settings that turn developer mode on cannot be written in ") + folder;
            return false;
        }
        return true;
    }
};

} // namespace

class DockerOnlyThroughItsWindow : public QObject {
    Q_OBJECT

public:
    DockerOnlyThroughItsWindow(WindowDriver& window, DockerStandIn& docker) : window_(window), docker_(docker) {}

private:
    QQuickItem* waitUntilShown(const std::function<QQuickItem*()>& find, int limitMs = stepLimitMs)
    {
        QQuickItem* found = nullptr;
        static_cast<void>(QTest::qWaitFor([&] { return (found = find()) != nullptr; }, limitMs));
        return found;
    }
    QQuickItem* page() const { return window_.shownNamed(QStringLiteral("detail")); }
    QQuickItem* itemRow(const QString& title) const
    {
        QQuickItem* text = window_.shownText(title);
        return text ? WindowDriver::ancestorNamed(text, QStringLiteral("row:")) : nullptr;
    }
    bool keysReach(const QString& name)
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* focus = window_.focusItem();
                return focus && focus->objectName() == name && window_.isWhollyShown(focus);
            },
            stepLimitMs);
    }
    // The lines of the apply's summary on the page shown, empty while it shows none.
    QStringList summaryLines() const
    {
        QQuickItem* shown = page();
        QQuickItem* banner = shown ? window_.shownNamed(QStringLiteral("summaryBanner"), shown) : nullptr;
        return banner ? window_.shownTexts(banner) : QStringList();
    }

    WindowDriver& window_;
    DockerStandIn& docker_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(docker_.isListening(), "the stand-in Docker engine is not listening");
        QVERIFY2(QFileInfo(QStringLiteral("/usr/bin/docker")).isExecutable() ||
                     QFileInfo(QStringLiteral("/usr/local/bin/docker")).isExecutable(),
                 "no docker client where the program looks for it; scripts/setup.sh installs one");
        QVERIFY(QTest::qWaitForWindowExposed(window_.window()));
    }

    void theOnboardingEndsInTheFirstScan()
    {
        const QString failure = e2e::passOnboarding(window_, stepLimitMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QQuickItem* scanButton = waitUntilShown([&] { return window_.shownNamed(QStringLiteral("scanButton")); });
        QVERIFY2(scanButton, "the onboarding does not lead to the working window");
        QVERIFY2(waitUntilShown([&] { return window_.shownText(QStringLiteral("Scan"), scanButton); }, scanLimitMs),
                 "the first scan does not end");
    }

    // Docker's card alone on Developer tools; one image ticked; Apply; the engine stops; confirmed.
    void theSummaryShowsWhereTheApplyWasMadeWhenNothingIsLeftThere()
    {
        // The settings written before the launch read as an earlier version's: the "What's New" sheet it
        // opened at launch is closed first, as a user would.
        const auto whatsNew = [&] { return window_.shownTextContaining(QStringLiteral("What\u2019s new in")) != nullptr; };
        if (whatsNew()) {
            window_.key(Qt::Key_Escape);
            QVERIFY2(QTest::qWaitFor([&] { return !whatsNew(); }, stepLimitMs), "the \"What's New\" sheet stays");
        }
        QVERIFY2(e2e::openSection(window_, QStringLiteral("developerAgents"), QStringLiteral("Developer tools"), stepLimitMs),
                 qPrintable(QStringLiteral("Developer tools does not open; the window shows ") + listed(window_.shownTexts())));
        QQuickItem* card = waitUntilShown([&] { return window_.shownNamed(QStringLiteral("toolCard:docker")); }, scanLimitMs);
        QVERIFY2(card, qPrintable(QStringLiteral("no Docker card among ") + listed(window_.shownTexts())));
        QStringList cards;
        for (QQuickItem* item : window_.shownItems(page()))
            if (item->objectName().startsWith(QLatin1String("toolCard:")))
                cards.append(item->objectName());
        QCOMPARE(cards, QStringList{QStringLiteral("toolCard:docker")});

        window_.settledGrab();
        QQuickItem* disclosure = window_.shownNamed(QStringLiteral("disclosure"), card);
        QVERIFY(disclosure);
        window_.click(disclosure);
        QQuickItem* row = waitUntilShown([&] { return itemRow(alpineTitle); });
        QVERIFY2(row, qPrintable(QStringLiteral("no ") + alpineTitle + QStringLiteral(" among ") + listed(window_.shownTexts())));
        QQuickItem* box = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            box = itemRow(alpineTitle) ? window_.shownNamed(QStringLiteral("checkbox"), itemRow(alpineTitle)) : nullptr;
            return box && WindowDriver::isEnabled(box);
        }, applyLimitMs));
        window_.click(box);
        QVERIFY(QTest::qWaitFor([&] { return box->property("checked").toBool(); }, stepLimitMs));
        QQuickItem* bar = window_.shownNamed(QStringLiteral("selectionBar"), page());
        QQuickItem* apply = bar ? window_.shownNamed(QStringLiteral("apply"), bar) : nullptr;
        QVERIFY(apply && WindowDriver::isEnabled(apply));

        // Apply by the pointer; the engine stops while the sheet is open; the sheet answered by the keys, from
        // "Cancel" on to the confirmation.
        window_.click(apply);
        QVERIFY2(waitUntilShown([&] { return window_.shownText(QStringLiteral("I understand, delete")); }),
                 qPrintable(QStringLiteral("no confirmation among ") + listed(window_.shownTexts())));
        QVERIFY2(keysReach(QStringLiteral("cancel")), "the sheet opens without the keys on Cancel");
        docker_.setAnswering(false);
        auto answer = qScopeGuard([&] { docker_.setAnswering(true); });
        window_.key(Qt::Key_Tab);
        QVERIFY2(keysReach(QStringLiteral("confirm")), "Tab from Cancel does not reach the confirmation");
        window_.key(Qt::Key_Space);
        QVERIFY2(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("confirmActionSheet")); }, stepLimitMs),
                 "the sheet stays after confirming");

        // The page has nothing left: the engine's note and the empty text...
        QQuickItem* note = waitUntilShown([&] { return window_.shownNamed(QStringLiteral("sourceNote:docker")); }, applyLimitMs);
        QVERIFY2(note, qPrintable(QStringLiteral("no word of the stopped engine among ") + listed(window_.shownTexts())));
        QVERIFY2(waitUntilShown([&] { return window_.shownText(QStringLiteral("Nothing found here in the last scan.")); }),
                 qPrintable(listed(window_.shownTexts())));
        QVERIFY(!window_.shownNamed(QStringLiteral("toolCard:docker")));
        // ...and the summary of the apply made here, with what became of the image.
        QStringList lines;
        const bool summarised = QTest::qWaitFor(
            [&] {
                lines = summaryLines();
                return std::any_of(lines.begin(), lines.end(),
                                   [](const QString& line) { return line.startsWith(alpineTitle + QStringLiteral(": ")); });
            },
            applyLimitMs);
        window_.picture(QStringLiteral("docker-only-summary-with-nothing-left"));
        QVERIFY2(summarised, qPrintable(QStringLiteral("Developer tools shows no summary of its apply; it shows ") +
                                        listed(window_.shownTexts(page()))));
        // The image's line names the engine that is not running, in the words its removal would have met.
        const QString imageLine = *std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(alpineTitle + QStringLiteral(": "));
        });
        const QString reason = imageLine.mid(alpineTitle.size() + 2);
        QVERIFY2(reason.startsWith(QStringLiteral("Docker did not remove it: Cannot connect to the Docker daemon at unix://")) &&
                     reason.endsWith(QStringLiteral("Is the docker daemon running?")),
                 qPrintable(QStringLiteral("the image's line says ") + imageLine));
        QVERIFY2(!window_.shownNamed(QStringLiteral("selectionRow"), page()), "a count and Apply with nothing to select");

        // Done puts it away, and the page keeps no empty bar.
        QQuickItem* done = window_.shownNamed(QStringLiteral("doneButton"), page());
        QVERIFY(done);
        window_.click(done);
        QVERIFY(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("selectionBar"), page()); }, stepLimitMs));
    }
};

int main(int argc, char** argv)
{
    return e2e::inWrittenHome<EmptyHome>([&](EmptyHome&, const QByteArray& runtime) {
        QFile recorded(QStringLiteral(SORVALINE_FIXTURES_DIR "/sources/docker-system-df-v.json"));
        if (!recorded.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "e2e: the recorded Docker report is missing\n");
            return 2;
        }
        const QString socket = QString::fromLocal8Bit(runtime) + QStringLiteral("/docker.sock");
        const QByteArray report = recorded.readAll();
        qputenv("DOCKER_HOST", "unix://" + socket.toLocal8Bit());
        std::unique_ptr<DockerStandIn> docker;
        return e2e::runSuite(argc, argv, [&](WindowDriver& driver) -> std::unique_ptr<QObject> {
            docker = std::make_unique<DockerStandIn>(
                socket, report, QHash<QString, QStringList>{{alpineImageID, {QStringLiteral("alpine:latest")}}});
            return std::make_unique<DockerOnlyThroughItsWindow>(driver, *docker);
        });
    });
}

#include "DockerOnlyThroughItsWindow.moc"
