// The real program, started exactly as its entry point starts it, over a generated developer home and a
// stand-in Docker engine, driven only through its window: keys and clicks in, shown texts and pictures
// out. The steps run in order and each leaves the window where the next one starts.
#include "DeveloperHome.h"
#include "DockerStandIn.h"
#include "SuiteRun.h"
#include "WindowDriver.h"

#include "program/RunProgram.h"
#include "Appearance.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QProcess>
#include <QQmlEngine>
#include <QVersionNumber>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int scanLimitMs = 180000;
constexpr int applyLimitMs = 90000;
constexpr int stepLimitMs = 20000;
// How long a key that must do nothing is given to do something.
constexpr int nothingHappensMs = 1500;

const QString alpineImageID =
    QStringLiteral("sha256:3f57d9401f8d42f986df300f0c69192fc41da28ccc8d797829467780db3dd741");
// Tagged twice, as an image pulled by a version and as latest is; its row names both tags.
const QString alpineSecondTag = QStringLiteral("alpine:latest");
const QString alpineTitle = QStringLiteral("Docker image alpine:3.19, alpine:latest");

// Images the engine gains after the first scans, each by a user's own docker commands.
QString imageID(char digit)
{
    return QStringLiteral("sha256:") + QString(64, QLatin1Char(digit));
}

QString quoted(const QStringList& texts)
{
    return QLatin1Char('"') + texts.join(QStringLiteral("\", \"")) + QLatin1Char('"');
}

// The texts among `texts` that name the Mac, its system, its file manager or a place of its settings.
QStringList namingTheMac(const QStringList& texts)
{
    static const QRegularExpression names(QStringLiteral(
        "\\bMacs?\\b|\\bMAC\\b|macOS|Finder|System Settings|Login Items|Full Disk Access|Privacy & Security|Time Machine"));
    return texts.filter(names);
}

} // namespace

class ProgramThroughItsWindow : public QObject {
    Q_OBJECT

public:
    ProgramThroughItsWindow(WindowDriver& window, DockerStandIn& docker, DeveloperHome home)
        : window_(window), docker_(docker), home_(std::move(home))
    {
    }

private:
    // The picture of a step, taken when the step ends however it ends.
    struct Picture {
        const WindowDriver& window;
        QString name;
        ~Picture() { window.picture(name); }
    };

    QQuickItem* waitForText(const QString& text, QQuickItem* within = nullptr, int limitMs = stepLimitMs)
    {
        QQuickItem* found = nullptr;
        static_cast<void>(QTest::qWaitFor([&] { return (found = window_.shownText(text, within)) != nullptr; }, limitMs));
        return found;
    }
    QQuickItem* waitForNamed(const QString& name, QQuickItem* within = nullptr, int limitMs = stepLimitMs)
    {
        QQuickItem* found = nullptr;
        static_cast<void>(QTest::qWaitFor([&] { return (found = window_.shownNamed(name, within)) != nullptr; }, limitMs));
        return found;
    }
    QString shownTextOf(const QString& name, QQuickItem* within) const
    {
        QQuickItem* item = window_.shownNamed(name, within);
        return item ? item->property("text").toString() : QString();
    }
    // The item row on a page whose title reads `title`.
    QQuickItem* itemRow(const QString& title) const
    {
        QQuickItem* text = window_.shownText(title);
        return text ? WindowDriver::ancestorNamed(text, QStringLiteral("row:")) : nullptr;
    }
    // The item row with this title that the list holds, in view or scrolled out of it.
    QQuickItem* listedRow(const QString& title) const
    {
        for (QQuickItem* item : window_.visibleItems())
            if (item->objectName() == QLatin1String("title") && item->property("text").toString() == title)
                if (QQuickItem* row = WindowDriver::ancestorNamed(item, QStringLiteral("row:")))
                    return row;
        return nullptr;
    }
    // The safety-net row whose title reads `title` (`rowName`: entryRow or archiveRow).
    QQuickItem* safetyNetRow(const QString& rowName, const QString& titlePart) const
    {
        for (QQuickItem* row : window_.shownItems())
            if (row->objectName() == rowName && window_.shownTextContaining(titlePart, row))
                return row;
        return nullptr;
    }
    QQuickItem* sidebarRow(const QString& section) const
    {
        QQuickItem* sidebar = window_.shownNamed(QStringLiteral("sidebar"));
        return sidebar ? window_.shownNamed(QStringLiteral("row.") + section, sidebar) : nullptr;
    }
    // The figure beside a sidebar row's title, empty when the row shows none.
    QString sidebarFigure(const QString& section) const
    {
        QQuickItem* row = sidebarRow(section);
        return row ? shownTextOf(QStringLiteral("figure"), row) : QString();
    }
    bool openSection(const QString& section, const QString& title)
    {
        return e2e::openSection(window_, section, title, stepLimitMs);
    }
    // Opens a tool card's item list on the current page.
    bool openCard(const QString& source)
    {
        QQuickItem* card = waitForNamed(QStringLiteral("toolCard:") + source, nullptr, scanLimitMs);
        QQuickItem* disclosure = card ? window_.shownNamed(QStringLiteral("disclosure"), card) : nullptr;
        if (!disclosure)
            return false;
        // A page just shown or resized may still move its cards: click where the card comes to rest.
        window_.settledGrab();
        disclosure = window_.shownNamed(QStringLiteral("disclosure"), card);
        if (!disclosure)
            return false;
        window_.click(disclosure);
        return QTest::qWaitFor([&] { return window_.shownNamed(QStringLiteral("toolPanel")) != nullptr; }, stepLimitMs);
    }
    // Ticks an item's checkbox; whether it shows ticked.
    bool select(const QString& title, QString* why = nullptr)
    {
        // The boxes stay disabled while an earlier apply or its rescan still runs.
        QQuickItem* box = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    QQuickItem* row = itemRow(title);
                    box = row ? window_.shownNamed(QStringLiteral("checkbox"), row) : nullptr;
                    return box && WindowDriver::isEnabled(box);
                },
                applyLimitMs)) {
            if (why) {
                QQuickItem* row = itemRow(title);
                // A locked row says why in its own texts.
                *why = (box ? QStringLiteral("its box stays disabled") : QStringLiteral("its row or box is not shown"))
                    + (row ? QStringLiteral("; the row shows ") + quoted(window_.shownTexts(row)) : QString());
            }
            return false;
        }
        window_.click(box);
        // The list may rebuild its rows meanwhile; then the row is looked up again.
        if (QTest::qWaitFor(
                [&] {
                    QQuickItem* now = itemRow(title);
                    QQuickItem* ticked = now ? window_.shownNamed(QStringLiteral("checkbox"), now) : nullptr;
                    return ticked && ticked->property("checked").toBool();
                },
                stepLimitMs))
            return true;
        if (why)
            *why = QStringLiteral("a click on its box left it unticked");
        return false;
    }
    // Brings the row titled `title` of a tool card into view, opening the card when it is closed; waits
    // for a scan to list it.
    bool showRow(const QString& source, const QString& title)
    {
        const auto listed = [&] { return window_.shownText(title) != nullptr; };
        if (listed())
            return true;
        QQuickItem* card = waitForNamed(QStringLiteral("toolCard:") + source, nullptr, scanLimitMs);
        if (!card)
            return false;
        if (!card->property("isExpanded").toBool() && !openCard(source))
            return false;
        return QTest::qWaitFor(listed, stepLimitMs);
    }
    QString rowStatus(const QString& title) const
    {
        QQuickItem* row = itemRow(title);
        return row ? shownTextOf(QStringLiteral("statusText"), row) : QString();
    }
    // Ticks the row titled `title` on the `source` card of Apps and AI; the apply button then, enabled,
    // or null with what went wrong in `failure`.
    QQuickItem* tickOnAppsAndAI(const QString& source, const QString& title, QString& failure)
    {
        const auto fail = [&](const QString& why) -> QQuickItem* {
            failure = why;
            return nullptr;
        };
        if (!openSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")))
            return fail(QStringLiteral("Apps and AI did not open"));
        if (!showRow(source, title))
            return fail(QStringLiteral("no row ") + title + QStringLiteral(" among ") + quoted(window_.shownTexts()));
        if (!select(title))
            return fail(QStringLiteral("could not tick ") + title);
        QQuickItem* apply = applyButton();
        if (!apply || !WindowDriver::isEnabled(apply))
            return fail(QStringLiteral("no apply button to press"));
        return apply;
    }
    // Apply pressed with the pointer, and the confirmation sheet it opens answered by the keys: Tab from
    // "Cancel" onto "I understand, delete" and Space. Whether the sheet went, or what went wrong in
    // `failure`.
    bool applyByClickConfirmByKeys(QQuickItem* apply, QString& failure)
    {
        window_.click(apply);
        if (!waitForText(QStringLiteral("I understand, delete")) || !keysReach(QStringLiteral("cancel"))) {
            failure = QStringLiteral("the sheet opens with the keys on ") + described(window_.focusItem());
            return false;
        }
        window_.key(Qt::Key_Tab);
        if (!keysReach(QStringLiteral("confirm"))) {
            failure = QStringLiteral("Tab from \"Cancel\" goes to ") + described(window_.focusItem());
            return false;
        }
        window_.key(Qt::Key_Space);
        if (!QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("confirmActionSheet")); }, stepLimitMs)) {
            failure = QStringLiteral("the sheet stays after confirming");
            return false;
        }
        return true;
    }
    QQuickItem* applyButton() const
    {
        QQuickItem* bar = window_.shownNamed(QStringLiteral("selectionBar"));
        return bar ? window_.shownNamed(QStringLiteral("apply"), bar) : nullptr;
    }
    // The inside of the confirmation sheet as it shows once settled. Its rounded corners are left out:
    // the page behind shows through them and may still change.
    QImage sheetPicture() const
    {
        // Settled first: an opening sheet still finds its size and place.
        window_.settledGrab();
        QQuickItem* sheet = window_.shownNamed(QStringLiteral("confirmActionSheet"));
        return sheet ? pictureAround(sheet, -12) : QImage();
    }
    // The window as it shows around `item`, `margin` points beyond its edges (inside them when
    // negative), once settled.
    QImage pictureAround(QQuickItem* item, qreal margin) const
    {
        const QImage window = window_.settledGrab();
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                                .adjusted(-margin, -margin, margin, margin);
        const qreal scale = window.devicePixelRatio();
        return window.copy(QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect());
    }
    static bool focusRingShown(QQuickItem* control)
    {
        QQuickItem* ring = control ? control->findChild<QQuickItem*>(QStringLiteral("focusRing")) : nullptr;
        return ring && ring->isVisible();
    }

    // What a failure says of the item that takes the keys.
    static QString described(const QQuickItem* item)
    {
        if (!item)
            return QStringLiteral("nothing");
        QString text = QString::fromLatin1(item->metaObject()->className());
        if (!item->objectName().isEmpty())
            text += QStringLiteral(" \"") + item->objectName() + QLatin1Char('"');
        if (const QString shown = item->property("text").toString(); !shown.isEmpty())
            text += QStringLiteral(" reading \"") + shown + QLatin1Char('"');
        return text;
    }
    // Presses Tab (Shift+Tab backwards) until the item that takes the keys is one `wanted` accepts, at
    // most `limit` times; every item the keys land on, on the way too, must be wholly in view. The item
    // reached, or null with what went wrong in `failure`; a null `wanted` only walks `limit` steps.
    QQuickItem* tabTo(const std::function<bool(QQuickItem*)>& wanted, QString& failure, int limit = 60,
                      bool backwards = false, QList<QQuickItem*>* visited = nullptr)
    {
        for (int press = 1; press <= limit; ++press) {
            window_.key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QQuickItem* focus = nullptr;
            if (!QTest::qWaitFor([&] { return window_.isWhollyShown(focus = window_.focusItem()); }, 2000)) {
                failure = QStringLiteral("after %1 Tabs the keys are on %2, which is not wholly in view")
                              .arg(press)
                              .arg(described(focus));
                return nullptr;
            }
            if (visited && !visited->contains(focus))
                visited->append(focus);
            if (wanted && wanted(focus))
                return focus;
        }
        if (!wanted)
            return window_.focusItem();
        failure = QStringLiteral("%1 Tabs do not reach it; the keys are on %2").arg(limit).arg(described(window_.focusItem()));
        return nullptr;
    }
    QQuickItem* tabToNamed(const QString& name, QString& failure, int limit = 60, bool backwards = false)
    {
        return tabTo([&](QQuickItem* item) { return item->objectName() == name; }, failure, limit, backwards);
    }
    // Waits until the keys are on the item named `name` and it is wholly in view.
    bool keysReach(const QString& name)
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* focus = window_.focusItem();
                return focus && focus->objectName() == name && window_.isWhollyShown(focus);
            },
            stepLimitMs);
    }
    // After the control holding the keys acted and went away: whether they are on a control of the page
    // (not the sidebar, not inside `gone`), wholly in view and with its ring, as the keyboard leaves them.
    bool keysStayOnThePage(QQuickItem* gone, QString& failure)
    {
        QQuickItem* focus = nullptr;
        const bool kept = QTest::qWaitFor(
            [&] {
                focus = window_.focusItem();
                return focus && focus->activeFocusOnTab() && WindowDriver::isEnabled(focus) &&
                       window_.isWhollyShown(focus) && focusRingShown(focus);
            },
            stepLimitMs);
        if (!kept)
            failure = QStringLiteral("the keys are on ") + described(focus);
        else if (WindowDriver::ancestorNamed(focus, QStringLiteral("sidebar")))
            failure = QStringLiteral("the keys went to the sidebar: ") + described(focus);
        else if (gone && (focus == gone || gone->isAncestorOf(focus)))
            failure = QStringLiteral("the keys stay on what went: ") + described(focus);
        else
            return true;
        return false;
    }
    bool isSelected(const QString& section) const
    {
        QQuickItem* row = sidebarRow(section);
        QQuickItem* highlight = row ? row->findChild<QQuickItem*>(QStringLiteral("selection")) : nullptr;
        return highlight && highlight->property("color").value<QColor>().alpha() > 0;
    }
    QStringList dockerRemovals() const
    {
        QStringList removals;
        for (const QString& request : docker_.requests())
            if (!request.startsWith(QLatin1String("GET ")))
                removals.append(request);
        return removals;
    }

    // The window's menu bar and its titles.
    QQuickItem* menuBar() const { return window_.window()->property("menuBar").value<QQuickItem*>(); }
    QQuickItem* menuTitle(const QString& text) const
    {
        QQuickItem* bar = menuBar();
        QQuickItem* label = bar ? window_.shownText(text, bar) : nullptr;
        while (label && !label->inherits("QQuickMenuBarItem"))
            label = label->parentItem();
        return label;
    }
    // The menu titles drawn lit: the window's red behind them, whichever style draws it.
    QStringList litTitles() const
    {
        QStringList lit;
        QQuickItem* bar = menuBar();
        const QImage shown = pictureAround(bar, 0);
        for (QQuickItem* title : window_.shownItems(bar)) {
            if (!title->inherits("QQuickMenuBarItem"))
                continue;
            const QPointF at = title->mapToItem(bar, QPointF(0, 0)) * shown.devicePixelRatio();
            const QSize size = (QSizeF(title->width(), title->height()) * shown.devicePixelRatio()).toSize();
            int red = 0;
            for (int y = int(at.y()); y < int(at.y()) + size.height() && y < shown.height(); ++y)
                for (int x = int(at.x()); x < int(at.x()) + size.width() && x < shown.width(); ++x) {
                    const QColor pixel = shown.pixelColor(x, y);
                    red += pixel.red() > 150 && pixel.green() < 110 && pixel.blue() < 110;
                }
            if (red > size.width() * size.height() / 4)
                lit.append(title->property("text").toString());
        }
        return lit;
    }
    // The shown menu entry that reads `text`; null when no open menu shows it.
    QQuickItem* menuEntry(const QString& text) const
    {
        QQuickItem* label = window_.shownText(text);
        while (label && !label->inherits("QQuickMenuItem"))
            label = label->parentItem();
        return label;
    }
    // The entry of an open menu that is chosen, drawn lit for Return or Space; its text, or empty.
    QString chosenEntry() const
    {
        for (QQuickItem* item : window_.shownItems())
            if (item->inherits("QQuickMenuItem") && item->property("highlighted").toBool())
                return item->property("text").toString();
        return {};
    }
    // How many menu titles show their letter for Alt.
    int menuLetters() const
    {
        int shown = 0;
        for (QQuickItem* item : window_.shownItems(menuBar()))
            shown += item->objectName() == QLatin1String("letterMark");
        return shown;
    }
    // Whether the item lies on the shown section's page, rather than in the sidebar or the toolbar.
    bool onThePage(QQuickItem* item) const
    {
        QQuickItem* page = window_.shownNamed(QStringLiteral("page"));
        return item && page && page->isAncestorOf(item);
    }
    bool anyMenuOpen() const
    {
        for (QQuickItem* item : window_.shownItems())
            if (item->inherits("QQuickMenuItem"))
                return true;
        return false;
    }
    // How far the darkest or lightest pixel of a picture lies from its first pixel, the ground: how
    // strongly what it shows is drawn.
    static int inkStrength(const QImage& picture)
    {
        const int ground = qGray(picture.pixel(0, 0));
        int strongest = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                strongest = std::max(strongest, std::abs(qGray(picture.pixel(x, y)) - ground));
        return strongest;
    }

    // The window's appearance, which a step turns light and dark.
    sorvaline::Appearance* appearance() const
    {
        return qmlEngine(window_.window())->singletonInstance<sorvaline::Appearance*>(qmlTypeId("Sorvaline", 1, 0, "Appearance"));
    }
    // The window as a step found it: the desktop's appearance, and its size.
    void lookAsBefore(const QSize& size) const
    {
        if (sorvaline::Appearance* shown = appearance())
            shown->setSchemeOverride(sorvaline::Appearance::FollowDesktop);
        window_.window()->resize(size);
        static_cast<void>(QTest::qWaitFor([&] { return window_.window()->size() == size; }, stepLimitMs));
    }

    // Settings, opened by a click on the sidebar's button unless shown; its form, and the list it
    // scrolls in through `flickable`.
    QQuickItem* showSettings(QQuickItem** flickable = nullptr)
    {
        QQuickItem* form = window_.shownNamed(QStringLiteral("settingsForm"));
        if (!form) {
            QQuickItem* button = window_.shownNamed(QStringLiteral("settingsButton"));
            if (!button)
                return nullptr;
            window_.click(button);
            form = waitForNamed(QStringLiteral("settingsForm"));
        }
        if (form && flickable)
            *flickable = form->parentItem() ? form->parentItem()->parentItem() : nullptr;
        return form;
    }
    // The item named `name` inside `within`, shown or scrolled out of view.
    QQuickItem* visibleNamed(const QString& name, QQuickItem* within) const
    {
        for (QQuickItem* item : window_.visibleItems(within))
            if (item->objectName() == name)
                return item;
        return nullptr;
    }
    // The command text of a copy box (`box`: its object name) in Settings, scrolled wholly into view.
    QQuickItem* settingsCommand(const QString& box)
    {
        QQuickItem* flickable = nullptr;
        QQuickItem* form = showSettings(&flickable);
        QQuickItem* copyBox = form ? visibleNamed(box, form) : nullptr;
        QQuickItem* text = copyBox ? visibleNamed(QStringLiteral("copyBoxText"), copyBox) : nullptr;
        if (!text || !flickable || !window_.scrollIntoView(text, flickable))
            return nullptr;
        window_.settledGrab();
        return text;
    }
    // The sidebar row shown selected; its object name, or empty.
    QString selectedRow() const
    {
        QQuickItem* sidebar = window_.shownNamed(QStringLiteral("sidebar"));
        for (QQuickItem* item : sidebar ? window_.shownItems(sidebar) : QList<QQuickItem*>())
            if (item->objectName().startsWith(QLatin1String("row.")) && isSelected(item->objectName().mid(4)))
                return item->objectName();
        return {};
    }

    // A scan started by the keys, to its end.
    bool scanAgain()
    {
        QQuickItem* button = window_.shownNamed(QStringLiteral("scanButton"));
        if (!button)
            return false;
        window_.key(Qt::Key_R, Qt::ControlModifier);
        return QTest::qWaitFor([&] { return button->property("isScanning").toBool(); }, stepLimitMs) &&
               QTest::qWaitFor([&] { return !button->property("isScanning").toBool(); }, scanLimitMs);
    }
    // The Docker rows titled `titles` shown on Developer tools after a new scan, each ticked.
    bool tickDockerRows(const QStringList& titles, QString& failure)
    {
        if (!openSection(QStringLiteral("developerAgents"), QStringLiteral("Developer tools")) || !scanAgain()) {
            failure = QStringLiteral("no new scan of Developer tools");
            return false;
        }
        // The card open, its list holding the first row, in view or scrolled out of it.
        QQuickItem* card = nullptr;
        static_cast<void>(QTest::qWaitFor([&] { return (card = visibleNamed(QStringLiteral("toolCard:docker"), nullptr)) != nullptr; },
                                          scanLimitMs));
        if (!card || (!card->property("isExpanded").toBool() && !openCard(QStringLiteral("docker")))) {
            failure = QStringLiteral("the Docker card does not open");
            return false;
        }
        QQuickItem* list = nullptr;
        if (!QTest::qWaitFor([&] { return listedRow(titles.value(0)) != nullptr; }, scanLimitMs) ||
            !(list = window_.shownNamed(QStringLiteral("list")))) {
            failure = QStringLiteral("the Docker list does not hold ") + titles.value(0);
            return false;
        }
        // Rows an earlier apply left ticked are unticked, so that this apply holds only these.
        for (QQuickItem* box : window_.visibleItems(list)) {
            QQuickItem* row = WindowDriver::ancestorNamed(box, QStringLiteral("row:"));
            if (box->objectName() != QLatin1String("checkbox") || !box->property("checked").toBool() || !row)
                continue;
            QQuickItem* title = nullptr;
            for (QQuickItem* part : window_.visibleItems(row))
                if (part->objectName() == QLatin1String("title"))
                    title = part;
            if (title && titles.contains(title->property("text").toString()))
                continue;
            if (!window_.scrollIntoView(row, list)) {
                failure = QStringLiteral("a ticked row cannot be shown");
                return false;
            }
            window_.click(box);
            if (!QTest::qWaitFor([&] { return !box->property("checked").toBool(); }, stepLimitMs)) {
                failure = QStringLiteral("a ticked row cannot be unticked");
                return false;
            }
        }
        for (const QString& title : titles) {
            if (!QTest::qWaitFor([&] { return listedRow(title) != nullptr; }, stepLimitMs)) {
                failure = QStringLiteral("no row ") + title + QStringLiteral(" among ") + quoted(window_.shownTexts());
                return false;
            }
            QQuickItem* row = listedRow(title);
            QString why = QStringLiteral("it cannot be scrolled into view");
            if (!list || !row || !window_.scrollIntoView(row, list) || !select(title, &why)) {
                failure = QStringLiteral("could not tick ") + title + QStringLiteral(": ") + why + QStringLiteral(" among ") +
                          quoted(window_.shownTexts());
                return false;
            }
        }
        return true;
    }
    // Apply pressed, its sheet confirmed by the keys; whether that went, or what went wrong in `failure`.
    bool applyTheTicked(QString& failure)
    {
        QQuickItem* apply = applyButton();
        if (!apply || !WindowDriver::isEnabled(apply)) {
            failure = QStringLiteral("no apply button to press");
            return false;
        }
        return applyByClickConfirmByKeys(apply, failure);
    }
    // Whether the apply's summary comes to show `line`; every line it shows goes to `shown`.
    bool summarySays(const QString& line, QStringList& shown)
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* banner = window_.shownNamed(QStringLiteral("summaryBanner"));
                shown = banner ? window_.shownTexts(banner) : QStringList();
                return shown.contains(line);
            },
            applyLimitMs);
    }
    // The status under the Docker row titled `title`, scrolled into view.
    QString dockerRowStatus(const QString& title)
    {
        QQuickItem* list = window_.shownNamed(QStringLiteral("list"));
        QQuickItem* row = listedRow(title);
        if (!list || !row || !window_.scrollIntoView(row, list))
            return QStringLiteral("(no row ") + title + QLatin1Char(')');
        return rowStatus(title);
    }
    // Presses "Done" on the summary, so that the next apply's summary is the one read.
    void dismissSummary()
    {
        if (QQuickItem* done = window_.shownNamed(QStringLiteral("doneButton")))
            window_.click(done);
        static_cast<void>(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("summaryBanner")); }, stepLimitMs));
    }

    // The looks every route of the keys is tried in, a row each: light and dark, at the window's narrowest
    // and at 1280 points wide.
    static void looks()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        for (const bool dark : {false, true})
            for (const int width : {760, 1280})
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2").arg(dark ? "dark" : "light").arg(width))) << dark << width;
    }
    // The window in the current row's look; its name, for failures and pictures.
    QString takeLook()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        if (sorvaline::Appearance* shown = appearance())
            shown->setSchemeOverride(dark ? sorvaline::Appearance::Dark : sorvaline::Appearance::Light);
        QQuickWindow* window = window_.window();
        const QSize size(std::max(width, window->minimumWidth()), window->height());
        window->resize(size);
        static_cast<void>(QTest::qWaitFor([&] { return window->size() == size; }, stepLimitMs));
        window_.settledGrab();
        return QStringLiteral("%1-%2").arg(dark ? "dark" : "light").arg(size.width());
    }
    // The section commands, and where each leaves the keys: on its row, or on the Settings button.
    struct SectionCommand {
        int key;
        QString name;
        QString section;
        QString stop;
    };
    static QList<SectionCommand> sectionCommands()
    {
        return {{Qt::Key_1, QStringLiteral("Ctrl+1"), QStringLiteral("overview"), QStringLiteral("row.overview")},
                {Qt::Key_2, QStringLiteral("Ctrl+2"), QStringLiteral("systemData"), QStringLiteral("row.systemData")},
                {Qt::Key_3, QStringLiteral("Ctrl+3"), QStringLiteral("aiApps"), QStringLiteral("row.aiApps")},
                {Qt::Key_4, QStringLiteral("Ctrl+4"), QStringLiteral("developerAgents"), QStringLiteral("row.developerAgents")},
                {Qt::Key_5, QStringLiteral("Ctrl+5"), QStringLiteral("quarantine"), QStringLiteral("row.quarantine")},
                {Qt::Key_Comma, QStringLiteral("Ctrl+,"), QStringLiteral("settings"), QStringLiteral("settingsButton")}};
    }
    bool sectionShown(const QString& section) const
    {
        // Settings has no row: its form shows it.
        return section == QLatin1String("settings") ? window_.shownNamed(QStringLiteral("settingsForm")) != nullptr
                                                    : isSelected(section);
    }
    // Whether the keys come to the item named `stop` with its ring; what went wrong in `failure`.
    bool keysReachWithRing(const QString& stop, QString& failure)
    {
        if (keysReach(stop) && focusRingShown(window_.focusItem()))
            return true;
        failure = QStringLiteral("the keys are on ") + described(window_.focusItem()) +
                  (focusRingShown(window_.focusItem()) ? QString() : QStringLiteral(", without a ring"));
        return false;
    }

    WindowDriver& window_;
    DockerStandIn& docker_;
    DeveloperHome home_;
    // What the rows showed as their sizes before the apply.
    QString debugLogsSize_;
    QString sessionSize_;
    QString alpineSize_;
    // What the apply's summary said went to quarantine.
    QString quarantinedFigure_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(docker_.isListening(), "the stand-in Docker engine is not listening");
        QVERIFY2(QFileInfo(QStringLiteral("/usr/bin/docker")).isExecutable() ||
                     QFileInfo(QStringLiteral("/usr/local/bin/docker")).isExecutable(),
                 "no docker client where the program looks for it; scripts/setup.sh installs one");
        QVERIFY(QTest::qWaitForWindowExposed(window_.window()));
    }

    // The first screen a person sees speaks of this computer, not of a Mac.
    void theFirstScreenNamesThisComputer()
    {
        QQuickItem* welcome = waitForNamed(QStringLiteral("welcomePage"));
        QVERIFY2(welcome, "a first launch starts on the welcome page");
        for (const QString& text : {QStringLiteral("See what is filling your computer"),
                                    QStringLiteral("The scan only reads sizes. Nothing leaves this computer.")})
            QVERIFY2(waitForText(text, welcome), qPrintable(text + QStringLiteral(" is not among ") +
                                                            quoted(window_.shownTexts(welcome))));
        QVERIFY2(namingTheMac(window_.shownTexts()).isEmpty(), qPrintable(quoted(namingTheMac(window_.shownTexts()))));
    }

    void returnContinuesTheOnboarding()
    {
        Picture picture{window_, QStringLiteral("01-onboarding-after-return")};
        QVERIFY2(waitForNamed(QStringLiteral("welcomePage")), "a first launch starts on the welcome page");
        QVERIFY(waitForText(QStringLiteral("Continue")));
        window_.picture(QStringLiteral("00-first-launch"));
        window_.key(Qt::Key_Return);
        QVERIFY2(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("welcomePage")); }, stepLimitMs),
                 "Return does not press the welcome page's Continue");
    }

    void onboardingEndsInTheFirstScan()
    {
        Picture picture{window_, QStringLiteral("02-first-scan")};
        // The remaining pages, by their buttons, as a person would answer them.
        for (int page = 0; page < 10 && !window_.shownNamed(QStringLiteral("sidebar")); ++page) {
            QQuickItem* button = window_.shownText(QStringLiteral("Don\u2019t Send"));
            if (!button)
                button = window_.shownText(QStringLiteral("Continue"));
            if (button)
                window_.click(button);
            static_cast<void>(
                QTest::qWaitFor([&] { return window_.shownNamed(QStringLiteral("sidebar")) != nullptr; }, 1500));
        }
        QVERIFY2(waitForNamed(QStringLiteral("sidebar")), "the onboarding does not lead to the working window");
        QVERIFY2(openSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")), "no sidebar row \"Apps and AI\"");
        QVERIFY2(waitForNamed(QStringLiteral("toolCard:claudeCode"), nullptr, scanLimitMs),
                 "the first scan shows no Claude Code card");
        QQuickItem* scanButton = window_.shownNamed(QStringLiteral("scanButton"));
        QVERIFY(scanButton);
        QVERIFY2(waitForText(QStringLiteral("Scan"), scanButton, scanLimitMs), "the first scan does not end");
    }

    // A resize while a scan runs, then another scan: every overview card still holds its rows and its
    // "Details" within its own bounds, one under the other, and keeps its minimum height.
    void overviewCardsHoldTheirContentAfterAResizeDuringAScan()
    {
        QQuickWindow* window = window_.window();
        const QSize before = window->size();
        QVERIFY(openSection(QStringLiteral("overview"), QStringLiteral("Overview")));
        const auto scanEnds = [&] {
            QQuickItem* button = window_.shownNamed(QStringLiteral("scanButton"));
            return button && waitForText(QStringLiteral("Scan"), button, scanLimitMs);
        };
        window->resize(760, 520);
        QVERIFY(QTest::qWaitFor([&] { return window->width() == 760; }, stepLimitMs));
        window_.key(Qt::Key_R, Qt::ControlModifier);
        window->resize(1280, 820);
        QVERIFY2(scanEnds(), "the scan does not end");
        window_.key(Qt::Key_R, Qt::ControlModifier);
        QVERIFY2(scanEnds(), "the second scan does not end");
        window_.picture(QStringLiteral("02b-overview-after-resize-and-rescan"));

        QStringList faults;
        int cards = 0;
        for (QQuickItem* card : window_.visibleItems()) {
            if (!card->objectName().startsWith(QLatin1String("card:")))
                continue;
            ++cards;
            const QRectF bounds = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            // The front's own minimum: 132 points inside 16 of padding on each side.
            if (card->height() < 132 + 2 * 16)
                faults.append(card->objectName() + QStringLiteral(" is lower than its minimum"));
            qreal lowestRow = bounds.top();
            QQuickItem* details = nullptr;
            for (QQuickItem* part : window_.visibleItems(card)) {
                const QRectF area = part->mapRectToScene(QRectF(0, 0, part->width(), part->height()));
                if (part->objectName() == QLatin1String("bucketRow")) {
                    lowestRow = std::max(lowestRow, area.bottom());
                    if (!bounds.contains(area))
                        faults.append(card->objectName() + QStringLiteral(" cuts a bucket row"));
                } else if (part->objectName() == QLatin1String("detailsLink")) {
                    details = part;
                    if (!bounds.contains(area))
                        faults.append(card->objectName() + QStringLiteral(" cuts its \"Details\""));
                }
            }
            if (details && details->mapToScene(QPointF(0, 0)).y() < lowestRow)
                faults.append(card->objectName() + QStringLiteral(" draws \"Details\" over its rows"));
        }
        window->resize(before);
        // The next steps start where the first scan left the window.
        QVERIFY(openSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")));
        QVERIFY2(cards > 0, "the overview shows no cards");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // A menu opened with a click on its title and left with Escape, the pointer still on the title,
    // leaves no title lit: not then, nor after a second Escape, a page switch by Ctrl+4 or a click into
    // the window; and the next click on the title opens its menu at once.
    void escapeFromAMenuLeavesNoTitleLit()
    {
        Picture picture{window_, QStringLiteral("02c-menu-left-with-escape")};
        auto* bar = menuBar();
        QVERIFY(bar);
        const auto litTitles = [&] { return this->litTitles(); };
        const auto menuOpen = [&] { return window_.shownText(QStringLiteral("Quit")) != nullptr; };
        const auto noneLit = [&](const QString& after) {
            const bool none = QTest::qWaitFor([&] { return litTitles().isEmpty(); }, stepLimitMs);
            if (!none)
                window_.picture(QStringLiteral("02c-menu-lit-after-") + after);
            return none;
        };
        for (const QString& round : {QStringLiteral("first"), QStringLiteral("second")}) {
            QQuickItem* file = window_.shownText(QStringLiteral("File"), bar);
            QVERIFY(file);
            window_.click(file);
            QVERIFY2(QTest::qWaitFor(menuOpen, stepLimitMs),
                     qPrintable(QStringLiteral("the ") + round + QStringLiteral(" click on \"File\" opens no menu")));
            window_.picture(QStringLiteral("02c-menu-file-open"));
            window_.key(Qt::Key_Escape);
            QVERIFY2(QTest::qWaitFor([&] { return !menuOpen(); }, stepLimitMs), "Escape does not close the menu");
            QVERIFY2(noneLit(QStringLiteral("escape")), qPrintable(QStringLiteral("lit after Escape: ") + litTitles().join(u',')));
        }
        window_.key(Qt::Key_Escape);
        QVERIFY2(noneLit(QStringLiteral("second-escape")), qPrintable(litTitles().join(u',')));

        // Along the bar with a menu open, the menu follows the pointer; a click on the open menu's title
        // closes it, and the pointer leaving the bar leaves nothing lit.
        const auto pointTo = [&](QQuickItem* item) {
            QTest::mouseMove(window_.window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        const auto viewMenuOpen = [&] { return window_.shownText(QStringLiteral("Ctrl+1")) != nullptr; };
        window_.click(window_.shownText(QStringLiteral("File"), bar));
        QVERIFY(QTest::qWaitFor(menuOpen, stepLimitMs));
        QQuickItem* view = window_.shownText(QStringLiteral("View"), bar);
        QVERIFY(view);
        pointTo(view);
        QVERIFY2(QTest::qWaitFor([&] { return viewMenuOpen() && !menuOpen(); }, stepLimitMs),
                 "the open menu does not move to \"View\" under the pointer");
        // The menu came under the pointer unasked: the click there keeps it, as one on a closed title
        // would open it; the next click closes it.
        window_.click(view);
        QTest::qWait(nothingHappensMs);
        QVERIFY2(viewMenuOpen(), "a click on \"View\", its menu come there under the pointer, closes it");
        window_.click(view);
        QVERIFY2(QTest::qWaitFor([&] { return !viewMenuOpen(); }, stepLimitMs), "a click on \"View\" does not close its menu");
        QTest::mouseMove(window_.window(), QPoint(window_.window()->width() / 2, window_.window()->height() / 2));
        QVERIFY2(noneLit(QStringLiteral("leaving-the-bar")), qPrintable(litTitles().join(u',')));
        window_.key(Qt::Key_Escape);
        const QString shownPage = window_.window()->title();
        window_.key(Qt::Key_4, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return window_.window()->title() != shownPage; }, stepLimitMs),
                 "after the menu, Ctrl+4 does not switch the page");
        QVERIFY2(noneLit(QStringLiteral("ctrl-4")), qPrintable(litTitles().join(u',')));
        // The next steps start on Apps and AI; getting there is the click into the window.
        QVERIFY(openSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")));
        QVERIFY2(noneLit(QStringLiteral("click")), qPrintable(litTitles().join(u',')));
    }

    // The menus by the keys alone, as the desktops have them: F10 opens the first menu and Alt with a
    // title's underlined letter its own, each with its first entry chosen; the arrows go along the bar
    // and the entries, round at the ends and past what is disabled; Return or Space runs the chosen
    // entry; Escape hands the keys back to the control that had them, its ring as it was. While a sheet
    // is up none of these keys opens a menu.
    void theMenusAnswerTheKeys()
    {
        Picture picture{window_, QStringLiteral("02d-menus-by-keys")};
        QVERIFY(menuBar());
        const auto opensWith = [&](const QString& entry) {
            return QTest::qWaitFor([&] { return chosenEntry() == entry; }, stepLimitMs);
        };
        const auto closes = [&] { return QTest::qWaitFor([&] { return !anyMenuOpen(); }, stepLimitMs); };
        const QString scan = QStringLiteral("Scan");
        const QString firstSection = QStringLiteral("Overview");
        const QString whatsNew = QStringLiteral("What\u2019s New in Sorvaline");

        // A control with the keys by Tab, showing its ring.
        QQuickItem* card = waitForNamed(QStringLiteral("toolCard:claudeCode"));
        QVERIFY(card);
        QQuickItem* disclosure = window_.shownNamed(QStringLiteral("disclosure"), card);
        QVERIFY(disclosure);
        QString failure;
        QVERIFY2(tabTo([&](QQuickItem* item) { return item == disclosure; }, failure), qPrintable(failure));
        QVERIFY(focusRingShown(disclosure));

        window_.key(Qt::Key_F10);
        QVERIFY2(opensWith(scan), qPrintable(QStringLiteral("F10 opens no menu on \"Scan\"; chosen: ") + chosenEntry()));
        window_.picture(QStringLiteral("02d-menu-file-by-f10"));
        // Down past the separators and the disabled "Check for Updates…", round at both ends.
        const struct {
            int key;
            QString chosen;
        } moves[] = {{Qt::Key_Down, QStringLiteral("Settings")}, {Qt::Key_Down, QStringLiteral("Quit")},
                     {Qt::Key_Down, scan}, {Qt::Key_Up, QStringLiteral("Quit")}, {Qt::Key_Up, QStringLiteral("Settings")},
                     {Qt::Key_Right, firstSection}, {Qt::Key_Right, whatsNew}, {Qt::Key_Right, scan},
                     {Qt::Key_Left, whatsNew}, {Qt::Key_Left, firstSection}};
        for (const auto& move : moves) {
            window_.key(move.key);
            QVERIFY2(opensWith(move.chosen), qPrintable(QStringLiteral("%1 leaves \"%2\" chosen, not \"%3\"")
                                                           .arg(QKeySequence(move.key).toString(), chosenEntry(), move.chosen)));
        }
        window_.picture(QStringLiteral("02d-menu-view-by-arrows"));
        window_.key(Qt::Key_Escape);
        QVERIFY2(closes(), "Escape does not close the menu");
        QVERIFY2(QTest::qWaitFor([&] { return window_.focusItem() == disclosure; }, stepLimitMs),
                 qPrintable(QStringLiteral("after Escape the keys are on ") + described(window_.focusItem())));
        QVERIFY2(focusRingShown(disclosure), "after Escape the ring is gone");

        // The letters show while Alt is held, and only then.
        const auto letters = [&] { return menuLetters(); };
        QCOMPARE(letters(), 0);
        QTest::keyPress(window_.window(), Qt::Key_Alt);
        QVERIFY2(QTest::qWaitFor([&] { return letters() == 3; }, stepLimitMs),
                 qPrintable(QStringLiteral("with Alt held %1 titles show their letter").arg(letters())));
        window_.picture(QStringLiteral("02d-menu-letters-with-alt"));
        QTest::keyRelease(window_.window(), Qt::Key_Alt);
        QVERIFY2(QTest::qWaitFor([&] { return letters() == 0; }, stepLimitMs), "the letters stay after Alt");

        const struct {
            Qt::Key letter;
            QString chosen;
        } titles[] = {{Qt::Key_F, scan}, {Qt::Key_V, firstSection}, {Qt::Key_H, whatsNew}};
        for (const auto& title : titles) {
            window_.key(title.letter, Qt::AltModifier);
            QVERIFY2(opensWith(title.chosen),
                     qPrintable(QStringLiteral("Alt+%1 does not open its menu on \"%2\"")
                                    .arg(QKeySequence(title.letter).toString(), title.chosen)));
            if (title.letter != Qt::Key_H) {
                window_.key(Qt::Key_Escape);
                QVERIFY(closes());
            }
        }
        // Help › What's New by Return; with its sheet up, no key opens a menu or shows the letters.
        window_.key(Qt::Key_Return);
        QVERIFY2(closes(), "Return does not close the menu");
        QVERIFY2(QTest::qWaitFor([&] { return window_.shownTextContaining(QStringLiteral("What\u2019s new in")); }, stepLimitMs),
                 "Return on \"What's New in Sorvaline\" shows no What's New sheet");
        window_.key(Qt::Key_F10);
        window_.key(Qt::Key_Menu);
        window_.key(Qt::Key_F, Qt::AltModifier);
        window_.key(Qt::Key_H, Qt::AltModifier);
        QTest::keyPress(window_.window(), Qt::Key_Alt);
        QTest::qWait(nothingHappensMs);
        const int lettersOverTheSheet = letters();
        const bool menuOverTheSheet = anyMenuOpen();
        window_.picture(QStringLiteral("02d-menu-keys-over-a-sheet"));
        QTest::keyRelease(window_.window(), Qt::Key_Alt);
        QVERIFY2(!menuOverTheSheet, "a menu opens over the sheet");
        QCOMPARE(lettersOverTheSheet, 0);
        window_.key(Qt::Key_Escape);
        QVERIFY2(QTest::qWaitFor([&] { return !window_.shownTextContaining(QStringLiteral("What\u2019s new in")); }, stepLimitMs),
                 "Escape does not close the What's New sheet");

        // The Menu key opens the first menu as F10 does; Space runs the chosen entry.
        window_.key(Qt::Key_Menu);
        QVERIFY2(opensWith(scan), "the Menu key opens no menu");
        window_.key(Qt::Key_Down);
        QVERIFY(opensWith(QStringLiteral("Settings")));
        window_.key(Qt::Key_Space);
        QVERIFY2(waitForNamed(QStringLiteral("settingsForm")), "Space on \"Settings\" does not open Settings");
        QVERIFY(closes());

        // A control that took the keys by a click gets them back, with the ring F10, a key, earned.
        QVERIFY(openSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")));
        for (int click = 0; click < 2; ++click) {
            window_.settledGrab();
            disclosure = window_.shownNamed(QStringLiteral("disclosure"), waitForNamed(QStringLiteral("toolCard:claudeCode")));
            QVERIFY(disclosure);
            window_.click(disclosure);
            QVERIFY(QTest::qWaitFor([&] { return disclosure->hasActiveFocus(); }, stepLimitMs));
        }
        QVERIFY(!focusRingShown(disclosure));
        window_.key(Qt::Key_F10);
        QVERIFY(opensWith(scan));
        window_.key(Qt::Key_Escape);
        QVERIFY(closes());
        QVERIFY2(QTest::qWaitFor([&] { return window_.focusItem() == disclosure; }, stepLimitMs),
                 qPrintable(QStringLiteral("after Escape the keys are on ") + described(window_.focusItem())));
        QVERIFY2(focusRingShown(disclosure), "after F10 and Escape no ring shows where the keys are");
    }

    // With one menu open, one click on another title opens that one; a click on the open menu's own
    // title closes it.
    void aClickOnAnotherTitleOpensItsMenu()
    {
        Picture picture{window_, QStringLiteral("02e-menu-by-clicks")};
        QVERIFY(menuBar());
        const auto shows = [&](const QString& entry) {
            return QTest::qWaitFor([&] { return window_.shownText(entry) != nullptr; }, stepLimitMs);
        };
        const QString whatsNew = QStringLiteral("What\u2019s New in Sorvaline");
        const struct {
            QString title;
            QString entry;
        } menus[] = {{QStringLiteral("File"), QStringLiteral("Quit")},
                     {QStringLiteral("Help"), whatsNew},
                     {QStringLiteral("View"), QStringLiteral("Ctrl+1")},
                     {QStringLiteral("File"), QStringLiteral("Quit")}};
        QString open;
        QString openEntry;
        for (const auto& menu : menus) {
            QQuickItem* title = menuTitle(menu.title);
            QVERIFY(title);
            window_.click(title);
            QVERIFY2(shows(menu.entry), qPrintable(QStringLiteral("a click on \"%1\" with %2 menu open does not open its menu")
                                                       .arg(menu.title, open.isEmpty() ? QStringLiteral("no") : open)));
            QVERIFY2(openEntry.isEmpty() || !window_.shownText(openEntry),
                     qPrintable(QStringLiteral("%1 menu stays open beside \"%2\"").arg(open, menu.title)));
            open = QStringLiteral("the \"") + menu.title + QLatin1Char('"');
            openEntry = menu.entry;
        }
        window_.picture(QStringLiteral("02e-menu-file-after-clicks"));
        window_.click(menuTitle(QStringLiteral("File")));
        QVERIFY2(QTest::qWaitFor([&] { return !anyMenuOpen(); }, stepLimitMs), "a click on the open menu's title does not close it");
        QTest::mouseMove(window_.window(), QPoint(window_.window()->width() / 2, window_.window()->height() / 2));
        window_.key(Qt::Key_Escape);
    }

    // F10 with a menu open closes it, as on the desktops, whether the keys or a click opened it; the keys
    // are back where they were.
    void f10ClosesAnOpenMenu()
    {
        Picture picture{window_, QStringLiteral("02e-menu-closed-by-f10")};
        QVERIFY(openSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")));
        // The keys on a control of the page, by two clicks that leave its list as it was.
        QQuickItem* card = waitForNamed(QStringLiteral("toolCard:claudeCode"));
        QVERIFY(card);
        QQuickItem* before = nullptr;
        for (int click = 0; click < 2; ++click) {
            window_.settledGrab();
            before = window_.shownNamed(QStringLiteral("disclosure"), card);
            QVERIFY(before);
            window_.click(before);
            QVERIFY(QTest::qWaitFor([&] { return before->hasActiveFocus(); }, stepLimitMs));
        }
        // Whatever fails, the next steps find no menu open.
        const auto closeMenus = qScopeGuard([&] {
            if (anyMenuOpen())
                window_.key(Qt::Key_Escape);
        });
        for (const bool byClick : {false, true}) {
            const QString how = byClick ? QStringLiteral("a click") : QStringLiteral("F10");
            if (byClick)
                window_.click(menuTitle(QStringLiteral("View")));
            else
                window_.key(Qt::Key_F10);
            QVERIFY2(QTest::qWaitFor([&] { return anyMenuOpen(); }, stepLimitMs), qPrintable(how + QStringLiteral(" opens no menu")));
            window_.key(Qt::Key_F10);
            QVERIFY2(QTest::qWaitFor([&] { return !anyMenuOpen(); }, stepLimitMs),
                     qPrintable(QStringLiteral("F10 leaves the menu %1 opened open").arg(how)));
            QVERIFY2(QTest::qWaitFor([&] { return window_.focusItem() == before; }, stepLimitMs),
                     qPrintable(QStringLiteral("after F10 the keys are on ") + described(window_.focusItem()) +
                                QStringLiteral(", not on ") + described(before)));
        }
    }

    // A disabled entry is drawn faded, and a click on it runs nothing; the menu stays open for another
    // choice, as desktop menus do.
    void aDisabledMenuEntryLooksDisabled()
    {
        Picture picture{window_, QStringLiteral("02f-menu-disabled-entry")};
        QQuickItem* file = menuTitle(QStringLiteral("File"));
        QVERIFY(file);
        window_.click(file);
        const QString updates = QStringLiteral("Check for Updates\u2026");
        QVERIFY(waitForText(updates));
        QQuickItem* disabled = menuEntry(updates);
        QQuickItem* enabled = menuEntry(QStringLiteral("Settings"));
        QVERIFY(disabled && enabled);
        QVERIFY2(!disabled->isEnabled(), "this build has no update feed, yet \"Check for Updates…\" is enabled");
        // Away from the entries, so that neither is lit under the pointer.
        QTest::mouseMove(window_.window(), QPoint(window_.window()->width() / 2, window_.window()->height() - 10));
        const auto ink = [&](const QString& text) {
            QQuickItem* label = window_.shownText(text);
            return label ? inkStrength(pictureAround(label, 0)) : 0;
        };
        const int faded = ink(updates);
        const int full = ink(QStringLiteral("Settings"));
        window_.picture(QStringLiteral("02f-menu-disabled-entry-open"));
        QVERIFY2(faded > 0 && faded * 10 < full * 7,
                 qPrintable(QStringLiteral("\"Check for Updates…\" is drawn as strongly (%1) as \"Settings\" (%2)").arg(faded).arg(full)));
        const QString title = window_.window()->title();
        window_.click(window_.shownText(updates));
        QTest::qWait(nothingHappensMs);
        QVERIFY2(anyMenuOpen() && window_.shownText(updates), "a click on a disabled entry closes the menu");
        QCOMPARE(window_.window()->title(), title);
        window_.key(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !anyMenuOpen(); }, stepLimitMs));
    }

    // The sidebar's rows are one Tab stop, the chosen row, as a list is: Up and Down go from section to
    // section and open each, the keys and the ring going along, and stop at the ends; Tab goes on to the
    // settings button. Space or Return opens what the focused one names.
    void theSidebarIsReachedByTheKeys()
    {
        Picture picture{window_, QStringLiteral("02c-sidebar-by-keys")};
        QVERIFY(isSelected(QStringLiteral("aiApps")));
        QString failure;
        QQuickItem* reached =
            tabTo([](QQuickItem* item) { return item->objectName().startsWith(QLatin1String("row.")); }, failure);
        QVERIFY2(reached, qPrintable(failure));
        QCOMPARE(reached->objectName(), QStringLiteral("row.aiApps"));
        window_.key(Qt::Key_Tab);
        QVERIFY2(keysReach(QStringLiteral("settingsButton")),
                 qPrintable(QStringLiteral("Tab from the chosen row goes to ") + described(window_.focusItem())));
        window_.key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(keysReach(QStringLiteral("row.aiApps")));
        const struct {
            int key;
            int modifiers;
            QString stop;
            QString section;
        } steps[] = {{Qt::Key_Up, 0, QStringLiteral("row.systemData"), QStringLiteral("systemData")},
                     {Qt::Key_Up, 0, QStringLiteral("row.overview"), QStringLiteral("overview")},
                     {Qt::Key_Up, 0, QStringLiteral("row.overview"), QStringLiteral("overview")},
                     {Qt::Key_Down, 0, QStringLiteral("row.systemData"), QStringLiteral("systemData")},
                     {Qt::Key_Down, 0, QStringLiteral("row.aiApps"), QStringLiteral("aiApps")},
                     {Qt::Key_Down, 0, QStringLiteral("row.developerAgents"), QStringLiteral("developerAgents")},
                     {Qt::Key_Down, 0, QStringLiteral("row.quarantine"), QStringLiteral("quarantine")},
                     {Qt::Key_Down, 0, QStringLiteral("row.quarantine"), QStringLiteral("quarantine")},
                     {Qt::Key_Tab, 0, QStringLiteral("settingsButton"), QStringLiteral("quarantine")},
                     {Qt::Key_Space, 0, QStringLiteral("settingsButton"), QStringLiteral("settings")},
                     // With no row chosen, the first row is the list's stop.
                     {Qt::Key_Tab, Qt::ShiftModifier, QStringLiteral("row.overview"), QStringLiteral("settings")},
                     {Qt::Key_Return, 0, QStringLiteral("row.overview"), QStringLiteral("overview")},
                     {Qt::Key_Down, 0, QStringLiteral("row.systemData"), QStringLiteral("systemData")},
                     {Qt::Key_Down, 0, QStringLiteral("row.aiApps"), QStringLiteral("aiApps")},
                     {Qt::Key_Space, 0, QStringLiteral("row.aiApps"), QStringLiteral("aiApps")}};
        for (const auto& step : steps) {
            window_.key(step.key, step.modifiers);
            const auto shows = [&] {
                // Settings has no row: the footer's button shows it chosen.
                if (step.section == QLatin1String("settings"))
                    return window_.shownNamed(QStringLiteral("settingsForm")) != nullptr;
                return isSelected(step.section);
            };
            const QString name = step.stop + QStringLiteral(" / ") + step.section;
            QVERIFY2(QTest::qWaitFor(shows, stepLimitMs), qPrintable(name + QStringLiteral(": the section is not shown")));
            QVERIFY2(keysReach(step.stop),
                     qPrintable(name + QStringLiteral(": the keys are on ") + described(window_.focusItem())));
            QVERIFY2(focusRingShown(window_.focusItem()), qPrintable(name + QStringLiteral(": no focus ring")));
            if (step.stop == QLatin1String("row.developerAgents"))
                window_.picture(QStringLiteral("02d-sidebar-down-arrow"));
        }
    }

    // The "Older than" picker is one Tab stop, its chosen segment: Tab goes on past the other four, and
    // Left and Right choose a neighbour with the keys and the ring going along.
    void theAgePickerIsOneTabStop()
    {
        Picture picture{window_, QStringLiteral("02e-age-picker-by-keys")};
        QVERIFY(isSelected(QStringLiteral("aiApps")));
        const auto inPicker = [](QQuickItem* item) { return WindowDriver::ancestorNamed(item, QStringLiteral("agePicker")); };
        QString failure;
        QQuickItem* any = tabTo(inPicker, failure);
        QVERIFY2(any, qPrintable(failure));
        QCOMPARE(any->objectName(), QStringLiteral("age-1"));
        QVERIFY(focusRingShown(any));
        window_.key(Qt::Key_Tab);
        QVERIFY2(QTest::qWaitFor([&] { return window_.focusItem() && !inPicker(window_.focusItem()); }, stepLimitMs),
                 qPrintable(QStringLiteral("Tab stays in the picker, on ") + described(window_.focusItem())));
        window_.key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(keysReach(QStringLiteral("age-1")));
        const auto filtered = [&] { return window_.shownNamed(QStringLiteral("clearFilters")) != nullptr; };
        const std::pair<int, QString> steps[] = {{Qt::Key_Right, QStringLiteral("age30")},
                                                 {Qt::Key_Right, QStringLiteral("age90")},
                                                 {Qt::Key_Left, QStringLiteral("age30")},
                                                 {Qt::Key_Left, QStringLiteral("age-1")},
                                                 {Qt::Key_Left, QStringLiteral("age-1")}};
        for (const auto& [key, stop] : steps) {
            window_.key(key);
            QVERIFY2(keysReach(stop), qPrintable(stop + QStringLiteral(": the keys are on ") + described(window_.focusItem())));
            QVERIFY2(focusRingShown(window_.focusItem()), qPrintable(stop + QStringLiteral(": no focus ring")));
            // Any age is no filter; every other segment is one, and "Clear filters" offers to undo it.
            QVERIFY2(QTest::qWaitFor([&] { return filtered() == (stop != QLatin1String("age-1")); }, stepLimitMs),
                     qPrintable(stop + QStringLiteral(": the filter does not follow")));
            if (stop == QLatin1String("age30"))
                window_.picture(QStringLiteral("02e-age-picker-30-days"));
        }
    }

    void appsAndAIListsTheCachesAndTheSession()
    {
        Picture picture{window_, QStringLiteral("03-apps-and-ai-selected")};
        QVERIFY2(openCard(QStringLiteral("claudeCode")), "the Claude Code card does not open its items");
        for (const QString& title : {DeveloperHome::debugLogsTitle(), DeveloperHome::shellSnapshotsTitle(),
                                     DeveloperHome::sessionTitle()}) {
            QVERIFY2(waitForText(title), qPrintable(QStringLiteral("no row ") + title + QStringLiteral(" among ") +
                                                    quoted(window_.shownTexts())));
            QString why;
            QVERIFY2(select(title, &why), qPrintable(QStringLiteral("the row ") + title + QStringLiteral(" cannot be ticked: ") + why));
        }
        debugLogsSize_ = shownTextOf(QStringLiteral("size"), itemRow(DeveloperHome::debugLogsTitle()));
        sessionSize_ = shownTextOf(QStringLiteral("size"), itemRow(DeveloperHome::sessionTitle()));
        QVERIFY(!debugLogsSize_.isEmpty() && !sessionSize_.isEmpty());
        // Nothing is in quarantine yet, so its sidebar row shows no figure.
        QCOMPARE(sidebarFigure(QStringLiteral("quarantine")), QString());
        QQuickItem* apply = applyButton();
        QVERIFY(apply);
        QVERIFY2(WindowDriver::isEnabled(apply), "Apply is disabled with three items ticked");
    }

    void applyMovesTheCachesAndArchivesTheSession()
    {
        Picture picture{window_, QStringLiteral("04-apps-and-ai-applied")};
        QQuickItem* apply = applyButton();
        QVERIFY(apply);
        window_.click(apply);
        QQuickItem* banner = waitForNamed(QStringLiteral("summaryBanner"), nullptr, applyLimitMs);
        QVERIFY2(banner, "the apply ends without a summary");
        // "Quarantined: <bytes> · Archived: <bytes> · Deleted: <bytes>"
        const QStringList parts = shownTextOf(QStringLiteral("summaryLine"), banner).split(QStringLiteral(" \u00B7 "));
        QCOMPARE(parts.size(), 3);
        const auto figure = [](const QString& part) { return part.section(QStringLiteral(": "), 1); };
        quarantinedFigure_ = figure(parts[0]);
        // An item that went its way leaves the list or says so; one that did not says why.
        const std::pair<QString, QString> outcomes[] = {
            {DeveloperHome::debugLogsTitle(), QStringLiteral("Moved to quarantine.")},
            {DeveloperHome::shellSnapshotsTitle(), QStringLiteral("Moved to quarantine.")},
            {DeveloperHome::sessionTitle(), QStringLiteral("Archived.")},
        };
        QQuickItem* list = window_.shownNamed(QStringLiteral("list"));
        QVERIFY(list);
        for (const auto& [title, said] : outcomes) {
            // A row out of view is scrolled to, as a person would.
            if (QQuickItem* row = listedRow(title); row && window_.scrollIntoView(row, list))
                QVERIFY2(rowStatus(title) == said, qPrintable(title + QStringLiteral(" says: ") + rowStatus(title)));
            else
                QVERIFY2(!listedRow(title), qPrintable(title + QStringLiteral(" cannot be scrolled into view")));
        }
        QVERIFY2(!window_.shownNamed(QStringLiteral("failedLine"), banner),
                 qPrintable(shownTextOf(QStringLiteral("failedLine"), banner)));
        QCOMPARE(figure(parts[1]), sessionSize_);
        // Nothing was deleted, so the deleted figure is what nothing reads as.
        QVERIFY2(quarantinedFigure_ != figure(parts[2]), qPrintable(parts.join(QStringLiteral(" / "))));
        QVERIFY(!std::filesystem::exists(home_.debugLogs()));
        QVERIFY(!std::filesystem::exists(home_.shellSnapshots()));
        QVERIFY(!std::filesystem::exists(home_.transcript()));
        // Ticked and applied by the pointer alone: the keys stay on the page, and no ring shows, the
        // rows they were on gone.
        QQuickItem* focus = nullptr;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         focus = window_.focusItem();
                         return focus && focus->activeFocusOnTab() && WindowDriver::isEnabled(focus) && onThePage(focus);
                     },
                     stepLimitMs),
                 qPrintable(QStringLiteral("after the apply the keys are on ") + described(focus)));
        window_.picture(QStringLiteral("04a-keys-after-a-clicked-apply"));
        // The rows the picture waited for may have taken the item along.
        focus = window_.focusItem();
        QVERIFY2(!focusRingShown(focus), qPrintable(QStringLiteral("a ring shows on ") + described(focus) +
                                                    QStringLiteral(" after clicks alone")));
        // The first Tab goes on from the page the user was on, with its ring.
        window_.key(Qt::Key_Tab);
        QVERIFY2(QTest::qWaitFor([&] { return onThePage(focus = window_.focusItem()) && focusRingShown(focus); }, stepLimitMs),
                 qPrintable(QStringLiteral("the first Tab after the apply goes to ") + described(window_.focusItem())));
    }

    void quarantineFiguresFollowTheApply()
    {
        Picture picture{window_, QStringLiteral("05-overview-after-apply")};
        QVERIFY(!quarantinedFigure_.isEmpty());
        // Without a visit to the Quarantine page: the sidebar's figure and the overview's cell.
        QVERIFY2(QTest::qWaitFor([&] { return sidebarFigure(QStringLiteral("quarantine")) == quarantinedFigure_; },
                                 stepLimitMs),
                 qPrintable(QStringLiteral("the Quarantine row of the sidebar shows \"") +
                            sidebarFigure(QStringLiteral("quarantine")) + QStringLiteral("\" after the apply, not ") +
                            quarantinedFigure_));
        QVERIFY(openSection(QStringLiteral("overview"), QStringLiteral("Overview")));
        QQuickItem* box = waitForNamed(QStringLiteral("quarantineBox"));
        QVERIFY2(box, "the overview shows no quarantine cell after the apply");
        // The box's big number and its line say the same figure.
        QVERIFY2(waitForText(QStringLiteral("Frees if emptied now: ") + quarantinedFigure_, box),
                 qPrintable(quoted(window_.shownTexts(box))));
        QQuickItem* number = window_.shownNamed(QStringLiteral("summaryNumber"), box);
        QVERIFY2(number, qPrintable(quoted(window_.shownTexts(box))));
        QVERIFY2(QTest::qWaitFor([&] { return window_.shownTexts(number).join(u' ') == quarantinedFigure_; }, stepLimitMs),
                 qPrintable(quoted(window_.shownTexts(number))));
    }

    // The overview's "Details" takes the keys, right after its card's trash: Tab reads a card as the eye
    // does, the trash at the top before "Details" at the bottom. Space on it opens the section it names.
    void theOverviewDetailsAreReachedByTheKeys()
    {
        Picture picture{window_, QStringLiteral("05b-overview-by-keys")};
        QVERIFY(openSection(QStringLiteral("overview"), QStringLiteral("Overview")));
        QString failure;
        const auto cardOf = [](QQuickItem* item) { return WindowDriver::ancestorNamed(item, QStringLiteral("card:")); };
        // The trash of a card that offers "Details".
        const auto trashBeforeDetails = [&](QQuickItem* item) {
            return item->objectName() == QLatin1String("trashControl") && cardOf(item) &&
                   window_.shownNamed(QStringLiteral("detailsLink"), cardOf(item));
        };
        QQuickItem* trash = tabTo(trashBeforeDetails, failure);
        QVERIFY2(trash, qPrintable(failure));
        window_.key(Qt::Key_Tab);
        QVERIFY2(keysReach(QStringLiteral("detailsLink")),
                 qPrintable(QStringLiteral("Tab from a card's trash goes to ") + described(window_.focusItem())));
        QQuickItem* details = window_.focusItem();
        QCOMPARE(cardOf(details), cardOf(trash));
        window_.key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY2(QTest::qWaitFor([&] { return window_.focusItem() == trash; }, stepLimitMs),
                 qPrintable(QStringLiteral("Shift+Tab from \"Details\" goes to ") + described(window_.focusItem())));
        window_.key(Qt::Key_Tab);
        QVERIFY(keysReach(QStringLiteral("detailsLink")));
        window_.key(Qt::Key_Space);
        QVERIFY2(QTest::qWaitFor([&] { return !isSelected(QStringLiteral("overview")); }, stepLimitMs),
                 "Space on \"Details\" opens nothing");

        // Back where the next steps start.
        window_.key(Qt::Key_1, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return isSelected(QStringLiteral("overview")); }, stepLimitMs));
    }

    // A click on a card's trash gives it the keys, as a click on any control does, without a ring: the
    // card it turns takes them on its Cancel, so Space answers that card, never the control of another
    // card that Tab had reached before the click ("Details", which would open its section).
    void aClickedTrashTakesTheKeys()
    {
        Picture picture{window_, QStringLiteral("05c-clicked-trash-takes-the-keys")};
        QVERIFY(openSection(QStringLiteral("overview"), QStringLiteral("Overview")));
        const auto cardOf = [](QQuickItem* item) { return WindowDriver::ancestorNamed(item, QStringLiteral("card:")); };
        QQuickItem* clicked = nullptr;
        for (QQuickItem* item : window_.visibleItems(window_.shownNamed(QStringLiteral("detail"))))
            if (!clicked && item->objectName() == QLatin1String("trashControl") && cardOf(item) &&
                WindowDriver::isEnabled(item) && window_.isWhollyShown(item))
                clicked = item;
        QVERIFY2(clicked, "no card's trash in view to click");
        QQuickItem* clickedCard = cardOf(clicked);
        QString failure;
        QQuickItem* tabbed = tabTo(
            [&](QQuickItem* item) {
                return item->objectName() == QLatin1String("detailsLink") && cardOf(item) && cardOf(item) != clickedCard;
            },
            failure);
        QVERIFY2(tabbed, qPrintable(failure));
        window_.click(clicked);
        QVERIFY2(keysReach(QStringLiteral("cancelButton")) && cardOf(window_.focusItem()) == clickedCard,
                 qPrintable(QStringLiteral("after a click on a card's trash the keys are on ") + described(window_.focusItem())));
        QVERIFY2(!focusRingShown(window_.focusItem()), "a click on a card's trash shows a ring");
        window_.picture(QStringLiteral("05d-card-turned-by-a-click"));
        window_.key(Qt::Key_Space);
        QVERIFY2(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("cancelButton"), clickedCard); }, stepLimitMs),
                 "Space after the click does not turn the clicked card back");
        QVERIFY2(keysReach(QStringLiteral("trashControl")) && window_.focusItem() == clicked,
                 qPrintable(QStringLiteral("the card turned back leaves the keys on ") + described(window_.focusItem())));
        QVERIFY2(focusRingShown(clicked), "Space shows no ring on the trash");
        QVERIFY2(isSelected(QStringLiteral("overview")), "Space after the click opened the section of another card");
        QVERIFY(std::filesystem::exists(home_.packageCache()));
    }

    void developerToolsListsTheDockerImage()
    {
        Picture picture{window_, QStringLiteral("06-developer-tools-selected")};
        QVERIFY(openSection(QStringLiteral("developerAgents"), QStringLiteral("Developer tools")));
        QVERIFY2(openCard(QStringLiteral("docker")), "the Docker card does not open its items");
        QVERIFY2(waitForText(alpineTitle), qPrintable(QStringLiteral("no Docker image row among ") +
                                                      quoted(window_.shownTexts())));
        QVERIFY2(window_.shownNamed(QStringLiteral("badge"), itemRow(alpineTitle)),
                 "the Docker image shows no irreversible badge");
        alpineSize_ = shownTextOf(QStringLiteral("size"), itemRow(alpineTitle));
        QVERIFY(!alpineSize_.isEmpty());
        QVERIFY(select(alpineTitle));
        QQuickItem* apply = applyButton();
        QVERIFY(apply && WindowDriver::isEnabled(apply));
        QVERIFY(docker_.requests().contains(QStringLiteral("GET /system/df")));
        // The program ran the client it looks for first, Debian's where there is one, which settled on its
        // own API version with the engine.
        const QString client = QFileInfo(QStringLiteral("/usr/bin/docker")).isExecutable() ? QStringLiteral("/usr/bin/docker")
                                                                                           : QStringLiteral("/usr/local/bin/docker");
        QProcess version;
        // Asked of the client alone, away from the stand-in and its record of requests.
        QProcessEnvironment alone = QProcessEnvironment::systemEnvironment();
        alone.insert(QStringLiteral("DOCKER_HOST"), QStringLiteral("unix:///nonexistent/docker.sock"));
        version.setProcessEnvironment(alone);
        version.start(client, {QStringLiteral("version"), QStringLiteral("--format"), QStringLiteral("{{.Client.APIVersion}}")});
        QVERIFY(version.waitForFinished(stepLimitMs));
        QString expected = QString::fromUtf8(version.readAllStandardOutput()).trimmed();
        if (QVersionNumber::fromString(expected) > QVersionNumber(1, 45))
            expected = QStringLiteral("1.45");
        QCOMPARE(docker_.apiVersions(), QSet<QString>{expected});
    }

    // Tab down the open Docker list: it comes right after "Items (6)", every row the keys land on is
    // scrolled wholly into view first, and from its last row Tab goes on to the Worktrees card under the
    // list, never to it and back up; Shift+Tab walks the same way back.
    void tabKeepsTheDockerRowsInView()
    {
        Picture picture{window_, QStringLiteral("06b-docker-rows-by-keys")};
        QQuickItem* panel = window_.shownNamed(QStringLiteral("toolPanel"));
        QVERIFY(panel);
        QString failure;
        const auto dockerDisclosure = [](QQuickItem* item) {
            return item->objectName() == QLatin1String("disclosure") &&
                   WindowDriver::ancestorNamed(item, QStringLiteral("toolCard:docker"));
        };
        QQuickItem* disclosure = tabTo(dockerDisclosure, failure);
        QVERIFY2(disclosure, qPrintable(failure));
        const auto inPanel = [](QQuickItem* item) { return WindowDriver::ancestorNamed(item, QStringLiteral("toolPanel")); };
        QList<QQuickItem*> visited;
        QQuickItem* after = tabTo([&](QQuickItem* item) { return !inPanel(item); }, failure, 40, false, &visited);
        QVERIFY2(after, qPrintable(failure));
        QVERIFY2(visited.size() > 1 && inPanel(visited.first()),
                 qPrintable(QStringLiteral("Tab goes from \"Items (6)\" to ") + described(visited.first())));
        int rows = 0;
        for (QQuickItem* item : visited)
            if (WindowDriver::ancestorNamed(item, QStringLiteral("row:")))
                ++rows;
        QVERIFY2(rows >= 6, qPrintable(QStringLiteral("the keys reach %1 rows").arg(rows)));
        QVERIFY2(WindowDriver::ancestorNamed(after, QStringLiteral("toolCard:worktrees")),
                 qPrintable(QStringLiteral("after the Docker list Tab goes to ") + described(after)));
        QVERIFY2(after->mapToScene(QPointF(0, 0)).y() > visited.at(visited.size() - 2)->mapToScene(QPointF(0, 0)).y(),
                 "the Worktrees card the keys go on to is not under the Docker list");
        window_.picture(QStringLiteral("06b-docker-list-then-worktrees"));
        window_.key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY2(QTest::qWaitFor([&] { return window_.focusItem() == visited.at(visited.size() - 2); }, stepLimitMs),
                 qPrintable(QStringLiteral("Shift+Tab from Worktrees goes to ") + described(window_.focusItem())));
        QVERIFY2(tabTo([&](QQuickItem* item) { return item == disclosure; }, failure, int(visited.size()), true),
                 qPrintable(QStringLiteral("Shift+Tab through the list does not come back to \"Items (6)\": ") + failure));
    }

    // Where the Docker card has a card beside it, Tab reads that row before the open list under it: from
    // "Items (6)" on to the card beside, then down the list, never back up; Shift+Tab the same way back.
    void tabReadsTheRowBeforeTheOpenListUnderIt()
    {
        Picture picture{window_, QStringLiteral("06b-docker-row-then-list")};
        QQuickWindow* window = window_.window();
        const QSize before = window->size();
        const auto restoreSize = qScopeGuard([&] {
            window->resize(before);
            static_cast<void>(QTest::qWaitFor([&] { return window->size() == before; }, stepLimitMs));
        });
        window->resize(1280, 820);
        QVERIFY(QTest::qWaitFor([&] { return window->size() == QSize(1280, 820); }, stepLimitMs));
        window_.settledGrab();
        QQuickItem* docker = waitForNamed(QStringLiteral("toolCard:docker"));
        QVERIFY(docker && window_.shownNamed(QStringLiteral("toolPanel")));
        const auto cellOf = [](QQuickItem* item) -> QQuickItem* {
            for (QQuickItem* at = item; at; at = at->parentItem())
                if (at->objectName() == QLatin1String("toolPanel") || at->objectName().startsWith(QLatin1String("toolCard:")))
                    return at;
            return nullptr;
        };
        const auto top = [](QQuickItem* item) { return std::round(item->mapToScene(QPointF(0, 0)).y()); };
        QQuickItem* beside = nullptr;
        for (QQuickItem* item : window_.visibleItems())
            if (item->objectName().startsWith(QLatin1String("toolCard:")) && top(item) == top(docker) &&
                item->mapToScene(QPointF(0, 0)).x() > docker->mapToScene(QPointF(0, 0)).x())
                beside = item;
        QVERIFY2(beside, "no card stands beside the Docker card at 1280×820");
        QString failure;
        QQuickItem* disclosure = tabTo(
            [&](QQuickItem* item) { return item->objectName() == QLatin1String("disclosure") && cellOf(item) == docker; }, failure);
        QVERIFY2(disclosure, qPrintable(failure));
        QList<QQuickItem*> visited;
        bool inList = false;
        QQuickItem* after = tabTo(
            [&](QQuickItem* item) {
                const bool here = cellOf(item) && cellOf(item)->objectName() == QLatin1String("toolPanel");
                const bool left = inList && !here;
                inList = inList || here;
                return left;
            },
            failure, 40, false, &visited);
        QVERIFY2(after, qPrintable(failure));
        window_.picture(QStringLiteral("06b-docker-row-then-list-1280x820"));
        QVERIFY2(cellOf(visited.first()) == beside,
                 qPrintable(QStringLiteral("Tab goes from \"Items (6)\" to ") + described(visited.first())));
        qreal reached = top(docker);
        for (QQuickItem* item : visited) {
            if (!cellOf(item))
                break;
            QVERIFY2(top(cellOf(item)) >= reached, qPrintable(QStringLiteral("Tab climbs back up to ") + described(item)));
            reached = top(cellOf(item));
        }
        QVERIFY2(tabTo([&](QQuickItem* item) { return item == disclosure; }, failure, int(visited.size()), true),
                 qPrintable(QStringLiteral("Shift+Tab does not come back to \"Items (6)\": ") + failure));
    }

    // A tool card's trash takes the keys: Space turns the card with the keys on Cancel, and Space there
    // turns it back with nothing removed and the keys on the trash again.
    void aCardsTrashTakesTheKeys()
    {
        Picture picture{window_, QStringLiteral("06c-card-trash-by-keys")};
        QVERIFY(openSection(QStringLiteral("developerAgents"), QStringLiteral("Developer tools")));
        QString failure;
        QQuickItem* trash = tabToNamed(QStringLiteral("trashControl"), failure);
        QVERIFY2(trash, qPrintable(failure));
        QQuickItem* card = WindowDriver::ancestorNamed(trash, QStringLiteral("toolCard:"));
        QVERIFY(card);
        window_.key(Qt::Key_Space);
        QVERIFY2(keysReach(QStringLiteral("cancelButton")),
                 qPrintable(QStringLiteral("the turned card leaves the keys on ") + described(window_.focusItem())));
        QCOMPARE(WindowDriver::ancestorNamed(window_.focusItem(), QStringLiteral("toolCard:")), card);
        window_.picture(QStringLiteral("06d-card-turned-by-keys"));
        window_.key(Qt::Key_Space);
        QVERIFY2(keysReach(QStringLiteral("trashControl")),
                 qPrintable(QStringLiteral("Cancel leaves the keys on ") + described(window_.focusItem())));
        QVERIFY(!window_.shownNamed(QStringLiteral("cancelButton"), card));
        QVERIFY(std::filesystem::exists(home_.packageCache()));
    }

    // A click on "Items (n)" gives it the keys but leaves no ring on it, closing the list or opening it
    // again; Tab onward and Shift+Tab back bring the keys to it the keyboard's way, and the ring shows.
    void aClickLeavesNoFocusRingWhileTabShowsOne()
    {
        Picture picture{window_, QStringLiteral("06b-docker-items-after-shift-tab")};
        QQuickItem* card = waitForNamed(QStringLiteral("toolCard:docker"));
        QVERIFY(card);
        const auto disclosure = [&] { return window_.shownNamed(QStringLiteral("disclosure"), card); };
        QImage clicked;
        for (int click = 0; click < 2; ++click) {
            window_.settledGrab();
            QQuickItem* line = disclosure();
            QVERIFY(line);
            const bool wasExpanded = card->property("isExpanded").toBool();
            window_.click(line);
            QVERIFY(QTest::qWaitFor([&] { return card->property("isExpanded").toBool() != wasExpanded; }, stepLimitMs));
            QVERIFY2(line->hasActiveFocus(), "a click does not give \"Items\" the keys");
            QVERIFY2(!focusRingShown(line), "a focus ring shows on \"Items\" after a click");
            clicked = pictureAround(line, 4);
        }
        window_.picture(QStringLiteral("06a-docker-items-after-clicks"));
        QQuickItem* line = disclosure();
        window_.key(Qt::Key_Tab);
        QVERIFY2(QTest::qWaitFor([&] { return !line->hasActiveFocus(); }, stepLimitMs), "Tab does not leave \"Items\"");
        window_.key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY2(QTest::qWaitFor([&] { return line->hasActiveFocus(); }, stepLimitMs),
                 "Shift+Tab does not come back to \"Items\"");
        QVERIFY2(focusRingShown(line), "no focus ring on \"Items\" after Shift+Tab");
        // What the eye sees: the ring drawn now that was not drawn after the clicks.
        QVERIFY2(pictureAround(line, 4) != clicked, "\"Items\" looks the same with the keys as after a click");
        // For the eye: the ring at the window's smallest size and at a large one.
        QQuickWindow* window = window_.window();
        const QSize before = window->size();
        for (const QSize size : {window->minimumSize(), QSize(1280, 820)}) {
            window->resize(size);
            QVERIFY(QTest::qWaitFor([&] { return window->size() == size; }, stepLimitMs));
            window_.picture(QStringLiteral("06c-docker-items-ring-%1x%2").arg(size.width()).arg(size.height()));
        }
        window->resize(before);
        QVERIFY(QTest::qWaitFor([&] { return window->size() == before; }, stepLimitMs));
        QVERIFY2(line->hasActiveFocus() && focusRingShown(line), "a resize takes the keys from \"Items\"");
    }

    // Keys a click gave that come back to their control, the menu the user opened meanwhile closed,
    // scroll nothing: the user, who turned the wheel since, stays where they scrolled to.
    void keysAClickGaveComeBackWithoutScrolling()
    {
        Picture picture{window_, QStringLiteral("06e-clicked-keys-come-back")};
        QQuickItem* card = waitForNamed(QStringLiteral("toolCard:docker"));
        QQuickItem* list = window_.shownNamed(QStringLiteral("list"));
        QVERIFY(card && list);
        // Off "Items", which Tab gave the keys, so that the clicks give them anew.
        window_.key(Qt::Key_Tab);
        QQuickItem* line = nullptr;
        for (int click = 0; click < 2; ++click) {
            window_.settledGrab();
            line = window_.shownNamed(QStringLiteral("disclosure"), card);
            QVERIFY(line);
            const bool wasExpanded = card->property("isExpanded").toBool();
            window_.click(line);
            QVERIFY(QTest::qWaitFor([&] { return card->property("isExpanded").toBool() != wasExpanded; }, stepLimitMs));
        }
        QVERIFY2(line->hasActiveFocus() && !focusRingShown(line), "a click leaves no ring-less keys on \"Items\"");
        // The next steps find the card in view again.
        const auto scrollBack = qScopeGuard([&] { static_cast<void>(window_.scrollIntoView(card, list)); });
        // Down the list by the wheel, until "Items" is out of view.
        QQuickItem* lowest = nullptr;
        for (QQuickItem* item : window_.visibleItems(list))
            if (item->objectName().startsWith(QLatin1String("toolCard:")) &&
                (!lowest || item->mapToScene(QPointF(0, 0)).y() > lowest->mapToScene(QPointF(0, 0)).y()))
                lowest = item;
        QVERIFY(lowest);
        QVERIFY2(window_.scrollIntoView(lowest, list), "the lowest card cannot be brought into view");
        window_.settledGrab();
        QVERIFY2(!window_.isWhollyShown(line), "the wheel leaves \"Items\" in view");
        const qreal scrolled = list->property("contentY").toReal();
        window_.click(menuTitle(QStringLiteral("File")));
        QVERIFY(QTest::qWaitFor([&] { return anyMenuOpen(); }, stepLimitMs));
        window_.key(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !anyMenuOpen() && line->hasActiveFocus(); }, stepLimitMs));
        window_.settledGrab();
        const qreal after = list->property("contentY").toReal();
        window_.picture(QStringLiteral("06e-after-the-menu"));
        QVERIFY2(after == scrolled, qPrintable(QStringLiteral("the menu closing scrolled the page from %1 to %2").arg(scrolled).arg(after)));
        QVERIFY2(!focusRingShown(line), "the keys a click gave came back with a ring");
    }

    void applyOfTheDockerImageAsksFirst()
    {
        Picture picture{window_, QStringLiteral("07-confirmation-sheet")};
        QQuickItem* apply = applyButton();
        QVERIFY(apply);
        window_.click(apply);
        QVERIFY2(waitForText(QStringLiteral("I understand, delete")),
                 qPrintable(QStringLiteral("the sheet shows no confirm button; the window shows ") +
                            quoted(window_.shownTexts())));
        QVERIFY(waitForText(QStringLiteral("These items are removed directly. They do not go through Quarantine.")));
        QVERIFY(waitForText(QStringLiteral("Cancel")));
        QQuickItem* list = waitForNamed(QStringLiteral("irreversibleList"));
        QVERIFY2(list, "the sheet lists no irreversible items");
        QVERIFY2(waitForText(alpineTitle, list), "the sheet's list does not name the Docker image");
        QVERIFY(waitForText(alpineSize_, list));
        QCOMPARE(dockerRemovals(), QStringList());
    }

    void returnDoesNotConfirmTheSheet()
    {
        Picture picture{window_, QStringLiteral("08-sheet-after-return")};
        window_.key(Qt::Key_Return);
        window_.key(Qt::Key_Enter);
        QTest::qWait(nothingHappensMs);
        QCOMPARE(dockerRemovals(), QStringList());
        QVERIFY2(window_.shownText(QStringLiteral("I understand, delete")), "after Return the sheet shows no \"I understand, delete\"");
    }

    // Every Tab or Shift+Tab in the sheet changes what it shows, and Space deletes nothing while the
    // sheet looks as it opened, with the keys on "Cancel". Each round starts from a freshly opened sheet.
    void keysInTheSheetNeverDeleteUnseen()
    {
        Picture picture{window_, QStringLiteral("08-sheet-after-key-rounds")};
        struct Round {
            QString name;
            QList<int> moves;
            int last;
        };
        const QList<Round> rounds{{QStringLiteral("Space"), {}, Qt::Key_Space},
                                  {QStringLiteral("Tab, Tab, Space"), {Qt::Key_Tab, Qt::Key_Tab}, Qt::Key_Space},
                                  {QStringLiteral("Shift+Tab, Shift+Tab, Space"), {Qt::Key_Backtab, Qt::Key_Backtab},
                                   Qt::Key_Space},
                                  {QStringLiteral("Tab, Escape"), {Qt::Key_Tab}, Qt::Key_Escape}};
        for (const Round& round : rounds) {
            if (!window_.shownNamed(QStringLiteral("confirmActionSheet"))) {
                QQuickItem* apply = applyButton();
                QVERIFY2(apply && WindowDriver::isEnabled(apply), qPrintable(round.name));
                window_.click(apply);
            }
            QVERIFY2(waitForNamed(QStringLiteral("confirmActionSheet")), qPrintable(round.name));
            const QImage opened = sheetPicture();
            QVERIFY2(!opened.isNull(), qPrintable(round.name));
            QImage shown = opened;
            for (const int move : round.moves) {
                window_.key(move == Qt::Key_Backtab ? Qt::Key_Tab : move,
                            move == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                const QImage next = sheetPicture();
                QVERIFY2(next != shown, qPrintable(QStringLiteral("a key of the round \"") + round.name +
                                                   QStringLiteral("\" moves the focus without any change on screen")));
                shown = next;
            }
            // Where the round ends looking as the sheet opened, the keys are on "Cancel"; otherwise they
            // visibly left it, and the round leaves by Escape.
            if ((shown == opened) != (round.last == Qt::Key_Space)) {
                // Both pictures, for the eye of whoever reads the failure.
                opened.save(QStringLiteral(SORVALINE_E2E_PICTURES_DIR "/e2e-sheet-keys-opened.png"));
                shown.save(QStringLiteral(SORVALINE_E2E_PICTURES_DIR "/e2e-sheet-keys-after.png"));
            }
            QCOMPARE(shown == opened, round.last == Qt::Key_Space);
            window_.key(round.last);
            QVERIFY2(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("confirmActionSheet")); },
                                     stepLimitMs),
                     qPrintable(QStringLiteral("the sheet stays open after ") + round.name));
            QTest::qWait(nothingHappensMs);
            QVERIFY2(dockerRemovals().isEmpty(), qPrintable(round.name + QStringLiteral(" removed the image")));
        }
        // The next steps start from the open sheet.
        QQuickItem* apply = applyButton();
        QVERIFY(apply);
        window_.click(apply);
        QVERIFY(waitForText(QStringLiteral("I understand, delete")));
    }

    // The sheet Space on Apply opened, closed by Escape or by Space on its "Cancel", gives the keys back
    // to Apply with the ring, once Apply takes them again, and nothing is removed. Each round starts
    // and ends with the sheet a click opened.
    void aCancelledSheetGivesTheKeysBackToApply_data() { looks(); }
    void aCancelledSheetGivesTheKeysBackToApply()
    {
        const auto closed = [&] { return !window_.shownNamed(QStringLiteral("confirmActionSheet")); };
        if (!closed()) {
            window_.key(Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor(closed, stepLimitMs));
        }
        const QSize before = window_.window()->size();
        const auto restore = qScopeGuard([&] {
            lookAsBefore(before);
            // The next steps start from the sheet a click opened.
            if (QQuickItem* apply = applyButton(); apply && closed())
                window_.click(apply);
            static_cast<void>(QTest::qWaitFor([&] { return !closed(); }, stepLimitMs));
        });
        const QString look = takeLook();
        for (const bool byCancel : {false, true}) {
            const QString round = (byCancel ? QStringLiteral("Space on \"Cancel\", ") : QStringLiteral("Escape, ")) + look;
            QString failure;
            if (!window_.focusItem() || window_.focusItem()->objectName() != QLatin1String("apply"))
                QVERIFY2(tabToNamed(QStringLiteral("apply"), failure), qPrintable(round + QStringLiteral(": ") + failure));
            window_.key(Qt::Key_Space);
            QVERIFY2(waitForNamed(QStringLiteral("confirmActionSheet")) && keysReach(QStringLiteral("cancel")),
                     qPrintable(round + QStringLiteral(": the sheet opens with the keys on ") + described(window_.focusItem())));
            window_.key(byCancel ? Qt::Key_Space : Qt::Key_Escape);
            QVERIFY2(QTest::qWaitFor(closed, stepLimitMs), qPrintable(round + QStringLiteral(": the sheet stays")));
            QVERIFY2(keysReachWithRing(QStringLiteral("apply"), failure), qPrintable(round + QStringLiteral(": ") + failure));
            window_.settledGrab();
            QVERIFY2(window_.focusItem() && window_.focusItem()->objectName() == QLatin1String("apply"),
                     qPrintable(round + QStringLiteral(": the keys went on to ") + described(window_.focusItem())));
            if (byCancel)
                window_.picture(QStringLiteral("08b-keys-back-on-apply-") + look);
            QCOMPARE(dockerRemovals(), QStringList());
        }
    }

    // By the keys from Apply on: the sheet opened by Space on Apply (the sheet a click opened is closed
    // first), Tab from "Cancel" onto "I understand, delete" and Space. The sheet closes over Apply, which
    // has nothing left to apply; the keys stay on the page, with their ring, and once the apply has ended
    // they are on the row of the list that stands where the row they were on before Apply stood.
    void confirmingRunsTheDockerCommand()
    {
        Picture picture{window_, QStringLiteral("09-docker-deleted")};
        QString failure;
        window_.key(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("confirmActionSheet")); }, stepLimitMs));
        QVERIFY2(tabToNamed(QStringLiteral("apply"), failure), qPrintable(failure));
        // Back into the list and on to Apply again: the row the keys were last on before Apply.
        QQuickItem* panel = window_.shownNamed(QStringLiteral("toolPanel"));
        QVERIFY(panel);
        QQuickItem* lastRow = nullptr;
        QVERIFY2(tabTo(
                     [&](QQuickItem* item) {
                         lastRow = panel->isAncestorOf(item) ? WindowDriver::ancestorNamed(item, QStringLiteral("row:")) : nullptr;
                         return lastRow != nullptr;
                     },
                     failure, 10, true),
                 qPrintable(QStringLiteral("Shift+Tab from Apply reaches no row of the list: ") + failure));
        QVERIFY2(tabToNamed(QStringLiteral("apply"), failure, 10), qPrintable(failure));
        const qreal lastRowY = lastRow->mapToScene(QPointF(0, 0)).y();
        window_.key(Qt::Key_Space);
        if (!waitForText(QStringLiteral("I understand, delete")) || !keysReach(QStringLiteral("cancel")) ||
            !tabToNamed(QStringLiteral("confirm"), failure, 4)) {
            // Leaves the sheet so the later steps find the window usable.
            window_.key(Qt::Key_Escape);
            QFAIL(qPrintable(QStringLiteral("no \"I understand, delete\" to press by the keys; ") + failure));
        }
        window_.key(Qt::Key_Space);
        QVERIFY2(QTest::qWaitFor([&] { return !window_.shownText(QStringLiteral("I understand, delete")); }, stepLimitMs),
                 "the sheet stays after confirming");
        QVERIFY2(keysStayOnThePage(nullptr, failure), qPrintable(QStringLiteral("after the sheet: ") + failure));
        window_.picture(QStringLiteral("09a-keys-after-the-sheet"));
        QQuickItem* list = window_.shownNamed(QStringLiteral("list"));
        QVERIFY(list);
        const auto deleted = [&] {
            QQuickItem* row = listedRow(alpineTitle);
            return !row || (window_.scrollIntoView(row, list) && rowStatus(alpineTitle) == QLatin1String("Deleted."));
        };
        QVERIFY2(QTest::qWaitFor(deleted, applyLimitMs),
                 qPrintable(QStringLiteral("the Docker row says ") + rowStatus(alpineTitle)));
        const auto summary = [&] {
            QQuickItem* banner = window_.shownNamed(QStringLiteral("summaryBanner"));
            return banner ? shownTextOf(QStringLiteral("summaryLine"), banner) : QString();
        };
        QVERIFY2(QTest::qWaitFor([&] { return summary().endsWith(QStringLiteral("Deleted: ") + alpineSize_); }, stepLimitMs),
                 qPrintable(summary()));
        // By each tag: by its id the engine refuses an image of two tags.
        QCOMPARE(dockerRemovals(), (QStringList{QStringLiteral("DELETE /images/alpine:3.19"),
                                                QStringLiteral("DELETE /images/") + alpineSecondTag}));
        // The row standing where the last crossed row stood, or the list's last.
        const auto rowThere = [&]() -> QQuickItem* {
            QQuickItem* found = nullptr;
            QQuickItem* lowest = nullptr;
            for (QQuickItem* item : window_.shownItems(panel)) {
                if (!item->objectName().startsWith(QLatin1String("row:")))
                    continue;
                const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                if (!lowest || area.y() > lowest->mapToScene(QPointF(0, 0)).y())
                    lowest = item;
                if (area.bottom() > lastRowY + 1 && (!found || area.y() < found->mapToScene(QPointF(0, 0)).y()))
                    found = item;
            }
            return found ? found : lowest;
        };
        QQuickItem* focus = nullptr;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         focus = window_.focusItem();
                         QQuickItem* row = rowThere();
                         return row && focus && row->isAncestorOf(focus) && window_.isWhollyShown(focus) &&
                                focusRingShown(focus);
                     },
                     stepLimitMs),
                 qPrintable(QStringLiteral("after the apply the keys are on ") + described(focus) +
                            QStringLiteral(" in ") + described(WindowDriver::ancestorNamed(focus, QStringLiteral("row:"))) +
                            QStringLiteral(", not in ") + described(rowThere())));
        window_.picture(QStringLiteral("09-keys-after-the-apply"));
    }

    // The same sheet opened by clicks and answered by the keys: the row ticked and Apply pressed with the
    // pointer, then Tab onto "I understand, delete" and Space. The keys come back to the row acted on,
    // with their ring, and the page stays where the user left it; the next Tab goes on from there, not
    // from the sidebar or Scan.
    void aSheetOpenedByClicksAndAnsweredByKeysLeavesThemOnThePage()
    {
        Picture picture{window_, QStringLiteral("09b-volume-deleted")};
        const QString volume = QStringLiteral("Docker volume 0f3c9d2b7a6e");
        QQuickItem* list = window_.shownNamed(QStringLiteral("list"));
        QQuickItem* row = listedRow(volume);
        QVERIFY2(list && row && window_.scrollIntoView(row, list), qPrintable(quoted(window_.shownTexts())));
        // Short of the list's end, where the bar changing its height as the apply starts moves nothing.
        const qreal lowest = list->property("originY").toReal() +
                             std::max(0.0, list->property("contentHeight").toReal() - list->height());
        list->setProperty("contentY", std::max(list->property("originY").toReal(), lowest - 64));
        window_.settledGrab();
        QVERIFY2(window_.isWhollyShown(listedRow(volume)), "the volume's row leaves the view short of the list's end");
        QVERIFY2(select(volume), "the volume cannot be ticked");
        QQuickItem* apply = applyButton();
        QVERIFY(apply && WindowDriver::isEnabled(apply));
        const qreal scrolled = list->property("contentY").toReal();
        // The row stays listed while the removal runs, so where the keys land is seen before it goes.
        docker_.holdRemovals(true);
        auto release = qScopeGuard([&] { docker_.holdRemovals(false); });
        QString failure;
        QVERIFY2(applyByClickConfirmByKeys(apply, failure), qPrintable(failure));
        QVERIFY2(QTest::qWaitFor([&] { return dockerRemovals().contains(QStringLiteral("DELETE /volumes/0f3c9d2b7a6e")); }, applyLimitMs),
                 qPrintable(dockerRemovals().join(u',')));
        QVERIFY2(keysStayOnThePage(nullptr, failure), qPrintable(QStringLiteral("after the sheet: ") + failure));
        QQuickItem* focus = window_.focusItem();
        row = listedRow(volume);
        QVERIFY2(row && (focus == row || row->isAncestorOf(focus)),
                 qPrintable(QStringLiteral("the keys went to ") + described(focus)));
        window_.settledGrab();
        QVERIFY2(list->property("contentY").toReal() == scrolled,
                 qPrintable(QStringLiteral("the sheet closing scrolled the page from %1 to %2")
                                .arg(scrolled)
                                .arg(list->property("contentY").toReal())));
        window_.picture(QStringLiteral("09c-keys-after-a-clicked-sheet"));
        release.dismiss();
        docker_.holdRemovals(false);
        window_.key(Qt::Key_Tab);
        QQuickItem* next = nullptr;
        QVERIFY2(QTest::qWaitFor([&] { return onThePage(next = window_.focusItem()); }, stepLimitMs),
                 qPrintable(QStringLiteral("the next Tab goes to ") + described(next)));
    }

    // The apply summary's "Done" pressed by the keys takes its banner away; the keys stay on the page.
    void theSummarysDoneByTheKeysLeavesThemOnThePage()
    {
        Picture picture{window_, QStringLiteral("09d-summary-done-by-keys")};
        QVERIFY2(waitForNamed(QStringLiteral("summaryBanner"), nullptr, applyLimitMs), "the apply ends without a summary");
        QString failure;
        QVERIFY2(tabToNamed(QStringLiteral("doneButton"), failure), qPrintable(failure));
        window_.key(Qt::Key_Space);
        QVERIFY2(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("summaryBanner")); }, stepLimitMs),
                 "Space on \"Done\" leaves the summary");
        QVERIFY2(keysStayOnThePage(nullptr, failure), qPrintable(QStringLiteral("after \"Done\": ") + failure));
        QVERIFY2(onThePage(window_.focusItem()), qPrintable(described(window_.focusItem())));
    }

    // A rescan that removes the row holding the keys, the list's first, which the list has made its
    // current row: the row ticked and Apply pressed with the pointer, the sheet answered by the keys,
    // which come back to the row. Once the rescan has taken the row away, they are on a row of the list
    // with their ring, and the next Tab goes on from there, not from the sidebar.
    void aRescanThatRemovesTheFirstRowLeavesTheKeysInTheList()
    {
        Picture picture{window_, QStringLiteral("09e-first-row-removed")};
        QQuickItem* panel = window_.shownNamed(QStringLiteral("toolPanel"));
        QQuickItem* list = window_.shownNamed(QStringLiteral("list"));
        QVERIFY(panel && list);
        QQuickItem* first = nullptr;
        for (QQuickItem* item : window_.visibleItems(panel))
            if (item->objectName().startsWith(QLatin1String("row:")) &&
                (!first || item->mapToScene(QPointF(0, 0)).y() < first->mapToScene(QPointF(0, 0)).y()))
                first = item;
        QVERIFY2(first && window_.scrollIntoView(first, list), "the Docker list shows no rows");
        window_.settledGrab();
        const QString title = shownTextOf(QStringLiteral("title"), first);
        QQuickItem* box = window_.shownNamed(QStringLiteral("checkbox"), first);
        QVERIFY2((box && box->property("checked").toBool()) || select(title),
                 qPrintable(QStringLiteral("the first row, ") + title + QStringLiteral(", cannot be ticked")));
        QQuickItem* apply = applyButton();
        QVERIFY(apply && WindowDriver::isEnabled(apply));
        QString failure;
        QVERIFY2(applyByClickConfirmByKeys(apply, failure), qPrintable(failure));
        QVERIFY2(QTest::qWaitFor([&] { return !listedRow(title); }, applyLimitMs),
                 qPrintable(QStringLiteral("the rescan leaves ") + title + QStringLiteral(" listed")));
        QVERIFY2(keysStayOnThePage(nullptr, failure), qPrintable(QStringLiteral("after the rescan: ") + failure));
        QVERIFY2(panel->isAncestorOf(window_.focusItem()),
                 qPrintable(QStringLiteral("the keys went out of the list, to ") + described(window_.focusItem())));
        window_.picture(QStringLiteral("09e-keys-after-the-first-row-went"));
        window_.key(Qt::Key_Tab);
        QQuickItem* next = nullptr;
        QVERIFY2(QTest::qWaitFor([&] { return onThePage(next = window_.focusItem()); }, stepLimitMs),
                 qPrintable(QStringLiteral("the next Tab goes to ") + described(next)));
        // The page as the steps after this found it: no summary of this apply.
        if (QQuickItem* done = waitForNamed(QStringLiteral("doneButton")))
            window_.click(done);
        QVERIFY(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("summaryBanner")); }, stepLimitMs));
    }

    void quarantineListsTheMovedCaches()
    {
        Picture picture{window_, QStringLiteral("10-quarantine")};
        QVERIFY(openSection(QStringLiteral("quarantine"), QStringLiteral("Quarantine")));
        for (const QString& title : {DeveloperHome::debugLogsTitle(), DeveloperHome::shellSnapshotsTitle()})
            QVERIFY2(QTest::qWaitFor([&] { return safetyNetRow(QStringLiteral("entryRow"), title); }, stepLimitMs),
                     qPrintable(QStringLiteral("Quarantine does not list ") + title + QStringLiteral(" among ") +
                                quoted(window_.shownTexts())));
        QQuickItem* debugLogs = safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::debugLogsTitle());
        QCOMPARE(shownTextOf(QStringLiteral("rowSize"), debugLogs), debugLogsSize_);
        QVERIFY(window_.shownNamed(QStringLiteral("daysLeftChip"), debugLogs));
        QVERIFY2(QTest::qWaitFor([&] { return sidebarFigure(QStringLiteral("quarantine")) == quarantinedFigure_; },
                                 stepLimitMs),
                 qPrintable(sidebarFigure(QStringLiteral("quarantine"))));
        QQuickItem* total = window_.shownNamed(QStringLiteral("inQuarantineNumber"));
        QVERIFY(total);
        QVERIFY2(QTest::qWaitFor([&] { return window_.shownTexts(total).join(u' ') == quarantinedFigure_; }, stepLimitMs),
                 qPrintable(QStringLiteral("the page's total reads ") + quoted(window_.shownTexts(total))));
    }

    void restorePutsTheCacheBack()
    {
        Picture picture{window_, QStringLiteral("11-quarantine-restored")};
        const QString figureBefore = sidebarFigure(QStringLiteral("quarantine"));
        QQuickItem* row = safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::debugLogsTitle());
        QVERIFY(row);
        QQuickItem* restore = window_.shownNamed(QStringLiteral("restoreButton"), row);
        QVERIFY(restore && WindowDriver::isEnabled(restore));
        // By the keys, as a person who steers by them does.
        QString failure;
        QVERIFY2(tabTo([&](QQuickItem* item) { return item == restore; }, failure), qPrintable(failure));
        window_.key(Qt::Key_Space);
        QVERIFY2(QTest::qWaitFor([&] { return !safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::debugLogsTitle()); },
                                 applyLimitMs),
                 "the restored entry stays in the list");
        QQuickItem* next = safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::shellSnapshotsTitle());
        QVERIFY(next);
        // The keys go on to the entry left, the row now standing where the restored one stood or the last.
        QQuickItem* focus = nullptr;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         focus = window_.focusItem();
                         next = safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::shellSnapshotsTitle());
                         return next && focus && focus->objectName() == QLatin1String("restoreButton") &&
                                next->isAncestorOf(focus) && window_.isWhollyShown(focus) && focusRingShown(focus);
                     },
                     stepLimitMs),
                 qPrintable(QStringLiteral("after the restore the keys are on ") + described(focus)));
        window_.picture(QStringLiteral("11a-keys-after-the-restore"));
        QVERIFY(std::filesystem::is_regular_file(home_.debugLogs() / "0b6c7f8e.txt"));
        QVERIFY2(QTest::qWaitFor([&] { return sidebarFigure(QStringLiteral("quarantine")) != figureBefore; }, stepLimitMs),
                 "the sidebar's quarantine figure stays as it was before the restore");
        QVERIFY(!sidebarFigure(QStringLiteral("quarantine")).isEmpty());
    }

    void archivesListTheSession()
    {
        Picture picture{window_, QStringLiteral("12-archives")};
        QQuickItem* picker = window_.shownNamed(QStringLiteral("tabPicker"));
        QVERIFY(picker);
        QQuickItem* tab = window_.shownText(QStringLiteral("Archives"), picker);
        QVERIFY(tab);
        window_.click(tab);
        QVERIFY2(QTest::qWaitFor([&] { return safetyNetRow(QStringLiteral("archiveRow"), QStringLiteral("work-shop")); },
                                 stepLimitMs),
                 qPrintable(QStringLiteral("Archives does not list the session among ") + quoted(window_.shownTexts())));
    }

    // The labels that would send a person to a place of the Mac name this desktop's own: the archive row's
    // reveal button, the sidebar's free space, the scan button's help; none names Finder or this Mac.
    void theWindowNamesThisDesktopsPlaces()
    {
        Picture picture{window_, QStringLiteral("12-archives-linux-labels")};
        QQuickItem* row = safetyNetRow(QStringLiteral("archiveRow"), QStringLiteral("work-shop"));
        QVERIFY(row);
        QVERIFY2(window_.shownText(QStringLiteral("Show in Folder"), row), qPrintable(quoted(window_.shownTexts(row))));
        QVERIFY2(window_.shownText(QStringLiteral("FREE ON THIS COMPUTER"), window_.shownNamed(QStringLiteral("sidebar"))),
                 qPrintable(quoted(window_.shownTexts())));
        QQuickItem* scanButton = window_.shownNamed(QStringLiteral("scanButton"));
        QVERIFY(scanButton);
        QTest::mouseMove(window_.window(),
                         scanButton->mapToScene(QPointF(scanButton->width() / 2, scanButton->height() / 2)).toPoint());
        QVERIFY2(waitForText(QStringLiteral("Scan this computer (Ctrl+R)")),
                 qPrintable(QStringLiteral("hovering the scan button shows ") + quoted(window_.shownTexts())));
        window_.picture(QStringLiteral("12-scan-help"));
        for (const QString& text : window_.shownTexts())
            QVERIFY2(!text.contains(QLatin1String("Finder")) && !text.contains(QLatin1String("THIS MAC")), qPrintable(text));
        // The pointer leaves, so the help goes and the next step sees the page alone.
        QTest::mouseMove(window_.window(), QPoint(window_.window()->width() / 2, window_.window()->height() - 4));
        QVERIFY(QTest::qWaitFor([&] { return !window_.shownText(QStringLiteral("Scan this computer (Ctrl+R)")); },
                                stepLimitMs));
    }

    // Settings, opened from the sidebar's button and read from top to bottom, speaks of this computer in
    // every section; the Archives list is shown again afterwards.
    void settingsNameThisComputer()
    {
        Picture picture{window_, QStringLiteral("12b-settings-linux-texts")};
        QQuickItem* button = window_.shownNamed(QStringLiteral("settingsButton"));
        QVERIFY(button);
        window_.click(button);
        QQuickItem* form = waitForNamed(QStringLiteral("settingsForm"));
        QVERIFY2(form, "the settings button opens no settings");
        // The pointer leaves the button, and its help with it.
        QTest::mouseMove(window_.window(), form->mapToScene(QPointF(form->width() / 2, 0)).toPoint());
        QVERIFY(QTest::qWaitFor([&] { return !window_.shownText(QStringLiteral("Settings"), button); }, stepLimitMs));
        QQuickItem* flickable = form->parentItem() ? form->parentItem()->parentItem() : nullptr;
        QVERIFY(flickable);
        const std::pair<QString, QString> expected[] = {
            {QStringLiteral("generalSection"),
             QStringLiteral("Adds coding agents, worktrees, package caches, build artifacts, editor caches, Android "
                            "emulators and Docker.")},
            {QStringLiteral("agentsSection"),
             QStringLiteral("The server runs on this computer and talks only through standard input and output.")},
            {QStringLiteral("privacySection"),
             QStringLiteral("Uses your own gh login. Branch names and commit IDs are sent to GitHub; nothing else "
                            "leaves this computer.")},
            {QStringLiteral("supportSection"),
             QStringLiteral("Your email app opens with your computer\u2019s version details filled in.")},
        };
        QStringList seen;
        for (const auto& [sectionName, text] : expected) {
            QQuickItem* section = nullptr;
            for (QQuickItem* item : window_.visibleItems(form))
                if (item->objectName() == sectionName)
                    section = item;
            QVERIFY2(section, qPrintable(sectionName));
            // A section may be taller than the page: its line is what is brought into view.
            QQuickItem* line = nullptr;
            for (QQuickItem* item : window_.visibleItems(section))
                if (item->property("text").toString().contains(text))
                    line = item;
            QVERIFY2(line && window_.scrollIntoView(line, flickable),
                     qPrintable(sectionName + QStringLiteral(" shows no line \"") + text + QStringLiteral("\"")));
            QVERIFY2(window_.shownTextContaining(text, section),
                     qPrintable(sectionName + QStringLiteral(" shows ") + quoted(window_.shownTexts(section))));
            window_.picture(QStringLiteral("12b-settings-") + sectionName);
            seen += window_.shownTexts();
        }
        QVERIFY2(namingTheMac(seen).isEmpty(), qPrintable(quoted(namingTheMac(seen))));

        QVERIFY(openSection(QStringLiteral("quarantine"), QStringLiteral("Quarantine")));
        QQuickItem* picker = waitForNamed(QStringLiteral("tabPicker"));
        QQuickItem* tab = picker ? window_.shownText(QStringLiteral("Archives"), picker) : nullptr;
        QVERIFY(tab);
        window_.click(tab);
        QVERIFY(QTest::qWaitFor([&] { return safetyNetRow(QStringLiteral("archiveRow"), QStringLiteral("work-shop")); },
                                stepLimitMs));
    }

    void restoringTheArchivePutsTheSessionBack()
    {
        Picture picture{window_, QStringLiteral("13-archives-restored")};
        QQuickItem* row = safetyNetRow(QStringLiteral("archiveRow"), QStringLiteral("work-shop"));
        QVERIFY(row);
        QQuickItem* restore = window_.shownNamed(QStringLiteral("restoreArchiveButton"), row);
        QVERIFY(restore && WindowDriver::isEnabled(restore));
        window_.click(restore);
        QVERIFY2(waitForNamed(QStringLiteral("nothingArchived"), nullptr, applyLimitMs),
                 qPrintable(QStringLiteral("the archive stays listed; the window shows ") + quoted(window_.shownTexts())));
        QVERIFY(std::filesystem::is_regular_file(home_.transcript()));
        QCOMPARE(std::filesystem::file_size(home_.transcript()), std::uintmax_t(160 * 1024));
    }

    // The picker and "Empty Now…" by the keys; the question then keeps them: it opens on Cancel, Tab and
    // Shift+Tab stay in it, Return answers nothing, Space on Cancel and Escape close it, and the page
    // behind takes none of them.
    void theEmptyQuestionKeepsTheKeys()
    {
        Picture picture{window_, QStringLiteral("14b-empty-question-by-keys")};
        QString failure;
        // The picker is one Tab stop, the chosen segment: Archives, where the last step left it.
        QQuickItem* segment =
            tabTo([](QQuickItem* item) { return WindowDriver::ancestorNamed(item, QStringLiteral("tabPicker")); }, failure);
        QVERIFY2(segment, qPrintable(failure));
        QCOMPARE(segment->objectName(), QStringLiteral("tab1"));
        window_.key(Qt::Key_Left);
        QVERIFY2(QTest::qWaitFor([&] { return safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::shellSnapshotsTitle()); },
                                 stepLimitMs),
                 "the Left key does not choose the Quarantine tab");
        QVERIFY2(keysReach(QStringLiteral("tab0")), qPrintable(described(window_.focusItem())));
        QVERIFY(focusRingShown(window_.focusItem()));
        window_.key(Qt::Key_Right);
        QVERIFY2(QTest::qWaitFor([&] { return window_.shownNamed(QStringLiteral("archiveSections")); }, stepLimitMs),
                 "the Right key does not choose the Archives tab");
        QVERIFY2(keysReach(QStringLiteral("tab1")), qPrintable(described(window_.focusItem())));
        window_.key(Qt::Key_Left);
        QVERIFY(QTest::qWaitFor([&] { return safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::shellSnapshotsTitle()); },
                                stepLimitMs));
        QVERIFY(keysReach(QStringLiteral("tab0")));
        const auto entryListed = [&] { return safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::shellSnapshotsTitle()) != nullptr; };

        for (const int closing : {Qt::Key_Escape, Qt::Key_Space}) {
            QVERIFY2(tabToNamed(QStringLiteral("emptyNowButton"), failure), qPrintable(failure));
            window_.key(Qt::Key_Space);
            QQuickItem* question = waitForNamed(QStringLiteral("emptyQuestion"));
            QVERIFY2(question, "Space on \"Empty Now…\" asks nothing");
            QVERIFY2(keysReach(QStringLiteral("cancelEmptyButton")),
                     qPrintable(QStringLiteral("the question opens with the keys on ") + described(window_.focusItem())));
            if (closing == Qt::Key_Escape) {
                // The question at the window's smallest and at a large size.
                const QSize before = window_.window()->size();
                for (const QSize size : {window_.window()->minimumSize(), QSize(1280, 820)}) {
                    window_.window()->resize(size);
                    QVERIFY(QTest::qWaitFor([&] { return window_.window()->size() == size; }, stepLimitMs));
                    window_.picture(QStringLiteral("14c-empty-question-opens-on-cancel-%1x%2").arg(size.width()).arg(size.height()));
                }
                window_.window()->resize(before);
                QVERIFY(QTest::qWaitFor([&] { return window_.window()->size() == before; }, stepLimitMs));
            }
            for (const bool backwards : {false, true}) {
                for (int press = 0; press < 5; ++press) {
                    window_.key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
                    QQuickItem* focus = window_.focusItem();
                    QVERIFY2(focus && WindowDriver::ancestorNamed(focus, QStringLiteral("emptyQuestion")) == question,
                             qPrintable(QStringLiteral("a Tab in the question puts the keys on ") + described(focus)));
                    QVERIFY(window_.isWhollyShown(focus));
                }
            }
            // Neither Return nor a menu's shortcut acts while it asks.
            window_.key(Qt::Key_Return);
            window_.key(Qt::Key_Enter);
            window_.key(Qt::Key_1, Qt::ControlModifier);
            QTest::qWait(nothingHappensMs);
            QVERIFY2(window_.shownNamed(QStringLiteral("emptyQuestion")), "Return or Ctrl+1 closes the question");
            QVERIFY2(isSelected(QStringLiteral("quarantine")), "Ctrl+1 leaves the page behind the question");
            QVERIFY(entryListed());
            // Back on Cancel: ten Tabs over two buttons end where they started.
            QCOMPARE(window_.focusItem()->objectName(), QStringLiteral("cancelEmptyButton"));
            window_.key(closing);
            QVERIFY2(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("emptyQuestion")); }, stepLimitMs),
                     "the question stays open");
            QTest::qWait(nothingHappensMs);
            QVERIFY2(entryListed(), "closing the question emptied or restored the quarantine");
            QVERIFY(safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::shellSnapshotsTitle()));
        }
    }

    // The letters for Alt go with the first input that comes without Alt: after an Alt+drag whose
    // release the window manager kept, and after a sheet opened while Alt was held, which took the release.
    void theAltLettersGoWithAnyInputWithoutAlt()
    {
        Picture picture{window_, QStringLiteral("14d-alt-letters")};
        QQuickWindow* window = window_.window();
        // Dragged over the page's title, where a press does nothing.
        QQuickItem* title = window_.shownNamed(QStringLiteral("navigationTitle"));
        QVERIFY(title);
        const QPoint middle = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
        QTest::keyPress(window, Qt::Key_Alt);
        QVERIFY2(QTest::qWaitFor([&] { return menuLetters() == 3; }, stepLimitMs), "Alt shows no letters");
        QTest::mousePress(window, Qt::LeftButton, Qt::AltModifier, middle);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::AltModifier, middle + QPoint(20, 0));
        QTest::mouseMove(window, middle + QPoint(30, 0));
        QVERIFY2(QTest::qWaitFor([&] { return menuLetters() == 0; }, stepLimitMs), "the letters stay after an Alt+drag");

        QQuickItem* emptyNow = waitForNamed(QStringLiteral("emptyNowButton"));
        QVERIFY(emptyNow);
        QTest::keyPress(window, Qt::Key_Alt);
        QVERIFY(QTest::qWaitFor([&] { return menuLetters() == 3; }, stepLimitMs));
        QTest::mouseClick(window, Qt::LeftButton, Qt::AltModifier,
                          emptyNow->mapToScene(QPointF(emptyNow->width() / 2, emptyNow->height() / 2)).toPoint());
        QVERIFY2(waitForNamed(QStringLiteral("emptyQuestion")), "a click on \"Empty Now…\" asks nothing");
        QVERIFY2(QTest::qWaitFor([&] { return menuLetters() == 0; }, stepLimitMs), "the letters show over the question");
        QTest::keyRelease(window, Qt::Key_Alt);
        window_.key(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("emptyQuestion")); }, stepLimitMs));
        window_.settledGrab();
        QVERIFY2(menuLetters() == 0, "the letters show after the question closed");
    }

    void emptyNowAsksThenEmpties()
    {
        Picture picture{window_, QStringLiteral("15-quarantine-emptied")};
        QQuickItem* picker = window_.shownNamed(QStringLiteral("tabPicker"));
        QQuickItem* tab = picker ? window_.shownText(QStringLiteral("Quarantine"), picker) : nullptr;
        QVERIFY(tab);
        window_.click(tab);
        QQuickItem* emptyNow = waitForText(QStringLiteral("Empty Now…"));
        QVERIFY2(emptyNow, "Quarantine offers no \"Empty Now…\"");
        window_.click(emptyNow);
        QQuickItem* question = waitForNamed(QStringLiteral("emptyQuestion"));
        QVERIFY2(question, "\"Empty Now…\" asks nothing");
        QVERIFY(window_.shownText(QStringLiteral("Empty quarantine now?"), question));
        const QString message = shownTextOf(QStringLiteral("questionMessage"), question);
        QVERIFY2(message.startsWith(QLatin1String("This deletes ")) &&
                     message.endsWith(QLatin1String(" in quarantine. This can't be undone.")),
                 qPrintable(message));
        window_.picture(QStringLiteral("14-empty-question"));
        // Asking alone removes nothing.
        QVERIFY(safetyNetRow(QStringLiteral("entryRow"), DeveloperHome::shellSnapshotsTitle()));
        // Answered by the keys: Tab from "Cancel" onto "Empty Now" and Space. "Empty Now…" then has
        // nothing left to empty and goes; the keys stay on the page with their ring.
        QQuickItem* emptyNowButton = window_.shownNamed(QStringLiteral("emptyNowButton"));
        QVERIFY(emptyNowButton);
        QVERIFY2(keysReach(QStringLiteral("cancelEmptyButton")), qPrintable(described(window_.focusItem())));
        QString failure;
        QVERIFY2(tabToNamed(QStringLiteral("confirmEmptyButton"), failure, 4), qPrintable(failure));
        window_.key(Qt::Key_Space);
        QVERIFY2(waitForNamed(QStringLiteral("nothingInQuarantine"), nullptr, applyLimitMs),
                 qPrintable(QStringLiteral("the quarantine is not empty; the window shows ") + quoted(window_.shownTexts())));
        QVERIFY(!window_.shownNamed(QStringLiteral("emptyQuestion")));
        QVERIFY2(keysStayOnThePage(emptyNowButton, failure), qPrintable(QStringLiteral("after Empty Now: ") + failure));
        QVERIFY(QTest::qWaitFor([&] { return sidebarFigure(QStringLiteral("quarantine")).isEmpty(); }, stepLimitMs));
        QVERIFY(!std::filesystem::exists(home_.shellSnapshots()));
    }

    // A card's Remove by the keys: Space on the npm card's trash turns it, Tab reaches Remove, Space
    // cleans. Neither side of the card can take the keys while it cleans, so they go to the nearest
    // control of the page, with their ring, rather than nowhere (and the next Tab to the sidebar).
    void aCardsRemoveByTheKeysLeavesThemOnThePage()
    {
        Picture picture{window_, QStringLiteral("16-card-removed-by-keys")};
        QVERIFY(openSection(QStringLiteral("developerAgents"), QStringLiteral("Developer tools")));
        QString failure;
        const auto cleanableTrash = [](QQuickItem* item) {
            return item->objectName() == QLatin1String("trashControl") &&
                   !WindowDriver::ancestorNamed(item, QStringLiteral("toolCard:docker"));
        };
        QQuickItem* trash = tabTo(cleanableTrash, failure);
        QVERIFY2(trash, qPrintable(failure));
        QQuickItem* card = WindowDriver::ancestorNamed(trash, QStringLiteral("toolCard:"));
        QVERIFY(card);
        window_.key(Qt::Key_Space);
        QVERIFY2(keysReach(QStringLiteral("cancelButton")), qPrintable(described(window_.focusItem())));
        QQuickItem* remove = tabToNamed(QStringLiteral("removeButton"), failure, 2);
        QVERIFY2(remove, qPrintable(failure));
        window_.key(Qt::Key_Space);
        QVERIFY2(keysStayOnThePage(WindowDriver::ancestorNamed(remove, QStringLiteral("back")), failure),
                 qPrintable(QStringLiteral("after Remove: ") + failure));
        window_.picture(QStringLiteral("16a-keys-after-remove"));
        QVERIFY2(QTest::qWaitFor([&] { return !std::filesystem::exists(home_.packageCache()); }, applyLimitMs),
                 qPrintable(QStringLiteral("the npm cache stays where it was; the window shows ") + quoted(window_.shownTexts())));
    }

    // Started where no window can open, the program says that no display was found and ends with status 1
    // (Qt alone would abort with advice to reinstall), and says nothing else: with no display named at
    // all, with an X display and with a Wayland socket that nobody serves. This runs the program itself,
    // from beside this suite, in a home of its own.
    void withoutADisplayTheProgramSaysSoAndEndsWithStatusOne_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("display");
        // What Qt says when the failure is not the display's: then it is passed on and nothing is said of
        // a display. Empty where no display answers.
        QTest::addColumn<QStringList>("qtExplains");
        QTest::newRow("no display named") << QString() << QString() << QStringList();
        // A display number no server on this machine listens on.
        int unserved = 4093;
        while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unserved)) ||
               QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(unserved)))
            ++unserved;
        QTest::newRow("a display nobody serves") << QStringLiteral("DISPLAY") << QStringLiteral(":%1").arg(unserved)
                                                 << QStringList();
        // Its socket would lie in the run's own runtime folder, which holds none.
        QTest::newRow("a Wayland socket nobody serves") << QStringLiteral("WAYLAND_DISPLAY") << QStringLiteral("wayland-0")
                                                        << QStringList();
        QTest::newRow("a platform Qt has no plugin for")
            << QStringLiteral("QT_QPA_PLATFORM") << QStringLiteral("nosuch")
            << QStringList{QStringLiteral("Could not find the Qt platform plugin \"nosuch\""),
                           QStringLiteral("no Qt platform plugin could be initialized"),
                           QStringLiteral("Available platform plugins are: ")};
    }
    void withoutADisplayTheProgramSaysSoAndEndsWithStatusOne()
    {
        QFETCH(QString, variable);
        QFETCH(QString, display);
        QFETCH(QStringList, qtExplains);
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/sorvaline");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        // Only a home and its folders: no display, no Wayland socket, no platform choice.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = scratch.filePath(QString::fromLatin1(folder).toLower());
            QVERIFY(QDir().mkpath(path));
            environment.insert(QString::fromLatin1(folder), path);
        }
        QVERIFY(QFile::setPermissions(scratch.filePath(QStringLiteral("xdg_runtime_dir")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (!variable.isEmpty())
            environment.insert(variable, display);
        QProcess started;
        started.setProcessEnvironment(environment);
        started.start(program, {});
        QVERIFY2(started.waitForStarted(stepLimitMs), qPrintable(started.errorString()));
        QVERIFY2(started.waitForFinished(scanLimitMs), "the program went on without a display");
        const QString said = QString::fromLocal8Bit(started.readAllStandardError());
        QVERIFY2(started.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("the program crashed; it said: ") + said));
        QCOMPARE(started.exitCode(), 1);
        if (!qtExplains.isEmpty()) {
            for (const QString& explanation : qtExplains)
                QVERIFY2(said.contains(explanation), qPrintable(said));
            QVERIFY2(!said.contains(QLatin1String("needs a desktop")) && !said.contains(QLatin1String("no display")),
                     qPrintable(said));
            return;
        }
        QVERIFY2(said.contains(QLatin1String("no display was found")), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("einstall")), qPrintable(said));
        // The program's sentence alone: none of Qt's own lines about the display before it.
        const QStringList lines = said.trimmed().split(u'\n');
        QVERIFY2(lines.size() == 1 && lines.constFirst().startsWith(QLatin1String("Sorvaline needs a desktop: ")),
                 qPrintable(said));
    }

    // A model quarantined from Apps and AI, put back from Quarantine and found again by the next scan is
    // listed as it is now: no word of the old apply beside it, and not ticked, since an item the apply
    // moved left the selection.
    void aRestoredModelShowsNoOldStatusAfterARescan()
    {
        Picture picture{window_, QStringLiteral("16-model-after-restore-and-rescan")};
        const QString model = DeveloperHome::modelTitle();
        QString failure;
        QQuickItem* apply = tickOnAppsAndAI(QStringLiteral("localModels"), model, failure);
        QVERIFY2(apply, qPrintable(failure));
        window_.click(apply);
        QVERIFY2(QTest::qWaitFor([&] { return !std::filesystem::exists(home_.model()); }, applyLimitMs),
                 "the model stays where it was");
        QVERIFY2(waitForNamed(QStringLiteral("summaryBanner"), nullptr, applyLimitMs), "the apply ends without a summary");
        window_.picture(QStringLiteral("16a-model-quarantined"));

        QVERIFY(openSection(QStringLiteral("quarantine"), QStringLiteral("Quarantine")));
        QQuickItem* entry = nullptr;
        QVERIFY2(QTest::qWaitFor([&] { return (entry = safetyNetRow(QStringLiteral("entryRow"), model)) != nullptr; },
                                 stepLimitMs),
                 qPrintable(QStringLiteral("Quarantine does not list the model among ") + quoted(window_.shownTexts())));
        QQuickItem* restore = window_.shownNamed(QStringLiteral("restoreButton"), entry);
        QVERIFY(restore && WindowDriver::isEnabled(restore));
        window_.click(restore);
        QVERIFY2(QTest::qWaitFor([&] { return std::filesystem::exists(home_.model()); }, applyLimitMs),
                 "the model is not put back");

        QVERIFY(openSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")));
        QQuickItem* scan = window_.shownNamed(QStringLiteral("scanButton"));
        QVERIFY(scan && WindowDriver::isEnabled(scan));
        window_.key(Qt::Key_R, Qt::ControlModifier);
        // The row is back only once the new scan has found the model again.
        QVERIFY2(showRow(QStringLiteral("localModels"), model),
                 qPrintable(QStringLiteral("the rescan does not list ") + model + QStringLiteral(" among ") +
                            quoted(window_.shownTexts())));
        QVERIFY2(waitForText(QStringLiteral("Scan"), scan, scanLimitMs), "the rescan does not end");
        QVERIFY2(rowStatus(model).isEmpty(), qPrintable(model + QStringLiteral(" says: ") + rowStatus(model)));
        QQuickItem* row = itemRow(model);
        QQuickItem* box = row ? window_.shownNamed(QStringLiteral("checkbox"), row) : nullptr;
        QVERIFY(box);
        QVERIFY2(!box->property("checked").toBool(), "the restored model is still ticked");
    }

    // The summary of the last apply reads the same on System Data as on the page it was started from.
    void systemDataShowsTheApplySummary()
    {
        Picture picture{window_, QStringLiteral("17-system-data-summary")};
        QVERIFY(openSection(QStringLiteral("systemData"), QStringLiteral("System Data")));
        QQuickItem* banner = waitForNamed(QStringLiteral("summaryBanner"));
        QVERIFY2(banner, qPrintable(QStringLiteral("System Data shows no summary among ") + quoted(window_.shownTexts())));
        const QString line = shownTextOf(QStringLiteral("summaryLine"), banner);
        QVERIFY2(line.startsWith(QLatin1String("Quarantined: ")) && line.contains(QStringLiteral(" \u00B7 Deleted: ")),
                 qPrintable(QStringLiteral("the summary reads \"") + line + QStringLiteral("\"; the box shows ") +
                            quoted(window_.shownTexts(banner))));
    }

    // An apply the store refuses says at once, under the list, that the item was not changed, and the
    // item says why; the window is not resized for it.
    void aRefusedApplySaysSoAtOnce()
    {
        Picture picture{window_, QStringLiteral("18-refused-apply")};
        // The store's lock file turned into a folder: every change to the quarantine is refused.
        const std::filesystem::path lock =
            std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) / "Sorvaline/store-operation.lock";
        std::error_code ignored;
        std::filesystem::remove(lock, ignored);
        QVERIFY2(std::filesystem::create_directory(lock), qPrintable(QString::fromStdString(lock.string())));
        const struct Unblock {
            std::filesystem::path lock;
            ~Unblock()
            {
                std::error_code ignored;
                std::filesystem::remove(lock, ignored);
            }
        } unblock{lock};

        const QString title = DeveloperHome::debugLogsTitle();
        QString failure;
        QQuickItem* apply = tickOnAppsAndAI(QStringLiteral("claudeCode"), title, failure);
        QVERIFY2(apply, qPrintable(failure));
        const QSize size = window_.window()->size();
        window_.click(apply);
        QQuickItem* failed = nullptr;
        QVERIFY2(QTest::qWaitFor([&] { return (failed = window_.shownNamed(QStringLiteral("failedLine"))) != nullptr; },
                                 applyLimitMs),
                 qPrintable(QStringLiteral("no line says the item was not changed; the window shows ") +
                            quoted(window_.shownTexts())));
        QCOMPARE(failed->property("text").toString(), QStringLiteral("1 item not changed. The reason is shown under it."));
        QQuickItem* banner = WindowDriver::ancestorNamed(failed, QStringLiteral("summaryBanner"));
        QVERIFY(banner);
        QVERIFY(!shownTextOf(QStringLiteral("summaryLine"), banner).isEmpty());
        QVERIFY2(!rowStatus(title).isEmpty(), "the item does not say why it was not changed");
        QCOMPARE(window_.window()->size(), size);
        QVERIFY(std::filesystem::exists(home_.debugLogs()));
    }

    // The refused item's reason stands beside the report of the apply's own rescan and goes with the next
    // scan's; the summary's "not changed" line goes with it, while its figures stay.
    void theNextScanTakesTheFailedLineWithTheReason()
    {
        Picture picture{window_, QStringLiteral("19-failed-line-after-rescan")};
        const QString title = DeveloperHome::debugLogsTitle();
        QQuickItem* scan = window_.shownNamed(QStringLiteral("scanButton"));
        QVERIFY(scan);
        // The refused item stays ticked, so Apply comes back only once the apply's own rescan has started
        // and ended.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         QQuickItem* apply = applyButton();
                         return apply && WindowDriver::isEnabled(apply);
                     },
                     scanLimitMs),
                 "the apply's rescan does not end");
        QVERIFY2(!rowStatus(title).isEmpty(), "the reason is gone with the apply's own rescan");
        QVERIFY(window_.shownNamed(QStringLiteral("failedLine")));

        window_.key(Qt::Key_R, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return rowStatus(title).isEmpty(); }, scanLimitMs),
                 qPrintable(title + QStringLiteral(" still says: ") + rowStatus(title)));
        QVERIFY2(waitForText(QStringLiteral("Scan"), scan, scanLimitMs), "the scan does not end");
        QQuickItem* banner = waitForNamed(QStringLiteral("summaryBanner"));
        QVERIFY2(banner, "the summary went with the reasons");
        QVERIFY2(!window_.shownNamed(QStringLiteral("failedLine")),
                 qPrintable(QStringLiteral("the summary still says: ") + quoted(window_.shownTexts(banner))));
        QVERIFY(!shownTextOf(QStringLiteral("summaryLine"), banner).isEmpty());
    }

    // Every Tab stop of Settings is scrolled wholly into view before it takes the keys.
    void tabKeepsEverySettingInView()
    {
        Picture picture{window_, QStringLiteral("20-settings-by-keys")};
        window_.key(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY2(waitForNamed(QStringLiteral("settingsForm")), "Ctrl+, does not open Settings");
        // At the window's smallest size, where the least of the page is in view.
        const QSize before = window_.window()->size();
        const QSize smallest = window_.window()->minimumSize();
        window_.window()->resize(smallest);
        QVERIFY(QTest::qWaitFor([&] { return window_.window()->size() == smallest; }, stepLimitMs));
        QList<QQuickItem*> visited;
        QString failure;
        QVERIFY2(tabTo(nullptr, failure, 40, false, &visited), qPrintable(failure));
        window_.picture(QStringLiteral("20-settings-by-keys-smallest"));
        window_.window()->resize(1280, 820);
        QVERIFY(QTest::qWaitFor([&] { return window_.window()->size() == QSize(1280, 820); }, stepLimitMs));
        window_.settledGrab();
        QVERIFY2(tabTo(nullptr, failure, 40, true, &visited), qPrintable(failure));
        window_.picture(QStringLiteral("20-settings-by-keys-1280x820"));
        window_.window()->resize(before);
        int settings = 0;
        for (QQuickItem* item : visited)
            if (WindowDriver::ancestorNamed(item, QStringLiteral("settingsForm")))
                ++settings;
        // Far more than one screen holds at the window's size.
        QVERIFY2(settings >= 12, qPrintable(QStringLiteral("the keys reach %1 settings").arg(settings)));
        window_.key(Qt::Key_1, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return isSelected(QStringLiteral("overview")); }, stepLimitMs));
    }

    // A read-only text the user clicked into takes only its own keys: every menu command's shortcut,
    // F10 and Alt's letters work on from it, Tab goes on to the Copy beside it, and no ring marks it
    // until a key is pressed there.
    void aReadOnlyTextLeavesTheWindowItsKeys()
    {
        Picture picture{window_, QStringLiteral("22-read-only-text-keys")};
        const auto clickInto = [&](QQuickItem*& text) {
            text = settingsCommand(QStringLiteral("linkCommandBox"));
            if (!text)
                return false;
            window_.click(text);
            return QTest::qWaitFor([&] { return text->hasActiveFocus(); }, stepLimitMs);
        };
        QQuickItem* text = nullptr;
        QVERIFY2(clickInto(text), "a click into the command-line tool's command gives it no keys");
        QQuickItem* fill = text->parentItem();
        QVERIFY2(!focusRingShown(fill), "a click into the command shows a ring");
        // Its own keys: select all, which the ring then marks.
        window_.key(Qt::Key_A, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return text->property("selectedText").toString() != QString(); }, stepLimitMs),
                 "Ctrl+A selects nothing in the command");
        QVERIFY2(QTest::qWaitFor([&] { return focusRingShown(fill); }, stepLimitMs), "no ring marks the keys on the command");
        window_.picture(QStringLiteral("22a-read-only-text-ring"));
        window_.key(Qt::Key_Tab);
        QQuickItem* copy = fill->parentItem() ? window_.shownNamed(QStringLiteral("copyButton"), fill->parentItem()) : nullptr;
        QVERIFY(copy);
        QVERIFY2(QTest::qWaitFor([&] { return copy->hasActiveFocus(); }, stepLimitMs),
                 qPrintable(QStringLiteral("Tab from the command goes to ") + described(window_.focusItem())));

        QStringList reached;
        for (int section = 1; section <= 5; ++section) {
            QVERIFY2(clickInto(text), qPrintable(QStringLiteral("Ctrl+%1: no command to click into").arg(section)));
            window_.key(Qt::Key_0 + section, Qt::ControlModifier);
            QVERIFY2(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("settingsForm")); }, stepLimitMs),
                     qPrintable(QStringLiteral("Ctrl+%1 from the command leaves Settings shown").arg(section)));
            reached.append(selectedRow());
        }
        reached.removeDuplicates();
        QVERIFY2(reached.size() == 5 && !reached.contains(QString()), qPrintable(quoted(reached)));
        for (const QKeySequence& opening : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::AltModifier | Qt::Key_F)}) {
            const QString name = opening.toString();
            QVERIFY2(clickInto(text), qPrintable(name));
            window_.key(opening[0].key(), opening[0].keyboardModifiers());
            QVERIFY2(QTest::qWaitFor([&] { return anyMenuOpen(); }, stepLimitMs),
                     qPrintable(name + QStringLiteral(" from the command opens no menu")));
            window_.key(Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return !anyMenuOpen() && text->hasActiveFocus(); }, stepLimitMs));
        }
        QVERIFY2(clickInto(text), "Ctrl+R: no command to click into");
        window_.key(Qt::Key_R, Qt::ControlModifier);
        QQuickItem* scanButton = window_.shownNamed(QStringLiteral("scanButton"));
        QVERIFY(scanButton);
        QVERIFY2(QTest::qWaitFor([&] { return scanButton->property("isScanning").toBool(); }, stepLimitMs),
                 "Ctrl+R from the command starts no scan");
        QVERIFY2(QTest::qWaitFor([&] { return !scanButton->property("isScanning").toBool(); }, scanLimitMs), "the scan does not end");
    }

    // A click into a text scrolls nothing, though the text is only partly in view (the press would start
    // a selection the page then pulls away from), nor do its keys coming back from a menu.
    void aTextClickedIntoScrollsNothing()
    {
        Picture picture{window_, QStringLiteral("23-text-clicked-scrolls-nothing")};
        QVERIFY(settingsCommand(QStringLiteral("agentBox")));
        QQuickItem* flickable = nullptr;
        QQuickItem* form = showSettings(&flickable);
        QVERIFY(form && flickable);
        // The page's tallest command, placed so that the page's top cuts it.
        const QRectF page = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
        QQuickItem* text = nullptr;
        for (QQuickItem* item : window_.shownItems(form))
            if (item->objectName() == QLatin1String("copyBoxText") && (!text || item->height() > text->height()))
                text = item;
        QVERIFY2(text, "no command on the page");
        const qreal top = text->mapToScene(QPointF(0, 0)).y();
        flickable->setProperty("contentY", flickable->property("contentY").toReal() + (top - (page.top() - 10)));
        window_.settledGrab();
        QVERIFY2(!window_.isWhollyShown(text), "the command is wholly in view");
        const QRectF shown = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()))
                                 .intersected(flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height())));
        QVERIFY2(shown.height() >= 6, "the command is out of view");
        const qreal before = flickable->property("contentY").toReal();
        const QPoint at = QPointF(shown.center().x(), shown.bottom() - 5).toPoint();
        QTest::mouseMove(window_.window(), at);
        QTest::mouseClick(window_.window(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY2(QTest::qWaitFor([&] { return text->hasActiveFocus(); }, stepLimitMs), "a click into the command gives it no keys");
        window_.settledGrab();
        QCOMPARE(flickable->property("contentY").toReal(), before);
        // Further down, then the File menu opened by a click and closed by Escape.
        for (int turn = 0; turn < 3; ++turn) {
            window_.wheel(flickable, -120);
        }
        window_.settledGrab();
        const qreal scrolled = flickable->property("contentY").toReal();
        QVERIFY(scrolled > before);
        window_.click(menuTitle(QStringLiteral("File")));
        QVERIFY(QTest::qWaitFor([&] { return anyMenuOpen(); }, stepLimitMs));
        window_.key(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !anyMenuOpen() && text->hasActiveFocus(); }, stepLimitMs));
        window_.settledGrab();
        QVERIFY2(flickable->property("contentY").toReal() == scrolled,
                 qPrintable(QStringLiteral("the menu closing scrolled the page from %1 to %2")
                                .arg(scrolled)
                                .arg(flickable->property("contentY").toReal())));
    }

    // Escape closes a menu however it opened, and leaves no title lit: by a click on its title, Alt with
    // its letter or F10; from the page, from a command the user clicked into, after the wheel turned the
    // page under it, and after another menu the keys opened from there and Escape closed. At the
    // window's narrowest, light and dark.
    void escapeClosesAMenuHoweverItOpened()
    {
        Picture picture{window_, QStringLiteral("23a-escape-closes-every-menu")};
        QQuickWindow* window = window_.window();
        const QSize before = window->size();
        sorvaline::Appearance* appearance = this->appearance();
        QVERIFY(appearance);
        const auto restore = qScopeGuard([&] {
            lookAsBefore(before);
            if (anyMenuOpen())
                window_.key(Qt::Key_Escape);
        });
        const QSize narrowest(window->minimumWidth(), before.height());
        window->resize(narrowest);
        QVERIFY(QTest::qWaitFor([&] { return window->size() == narrowest; }, stepLimitMs));
        QQuickItem* text = nullptr;
        const auto clickIntoCommand = [&] {
            text = settingsCommand(QStringLiteral("agentBox"));
            if (!text)
                return false;
            window_.click(text);
            return QTest::qWaitFor([&] { return text->hasActiveFocus(); }, stepLimitMs);
        };
        const auto turnTheWheel = [&] {
            for (int turn = 0; turn < 3; ++turn) {
                window_.wheel(text, -120);
            }
            return true;
        };
        const auto escapeCloses = [&] {
            window_.key(Qt::Key_Escape);
            return QTest::qWaitFor([&] { return !anyMenuOpen(); }, stepLimitMs);
        };
        const struct {
            QString name;
            std::function<bool()> ready;
        } befores[] = {
            {QStringLiteral("from the page"), [&] { return openSection(QStringLiteral("overview"), QStringLiteral("Overview")); }},
            {QStringLiteral("from a command clicked into"), clickIntoCommand},
            {QStringLiteral("after the wheel"), [&] { return clickIntoCommand() && turnTheWheel(); }},
            {QStringLiteral("after Alt+H and Escape"),
             [&] {
                 if (!clickIntoCommand())
                     return false;
                 window_.key(Qt::Key_H, Qt::AltModifier);
                 if (!QTest::qWaitFor([&] { return anyMenuOpen(); }, stepLimitMs) || !escapeCloses())
                     return false;
                 return clickIntoCommand() && turnTheWheel();
             }},
        };
        const struct {
            QString name;
            std::function<void()> open;
        } openings[] = {
            {QStringLiteral("a click on \"File\""), [&] { window_.click(menuTitle(QStringLiteral("File"))); }},
            {QStringLiteral("Alt+F"), [&] { window_.key(Qt::Key_F, Qt::AltModifier); }},
            {QStringLiteral("F10"), [&] { window_.key(Qt::Key_F10); }},
        };
        for (const auto scheme : {sorvaline::Appearance::Light, sorvaline::Appearance::Dark}) {
            appearance->setSchemeOverride(scheme);
            const QString look = scheme == sorvaline::Appearance::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const auto& ready : befores) {
                for (const auto& opening : openings) {
                    const QString round = opening.name + QLatin1Char(' ') + ready.name + QStringLiteral(", ") + look;
                    QVERIFY2(ready.ready(), qPrintable(round + QStringLiteral(": the page is not ready")));
                    opening.open();
                    QVERIFY2(QTest::qWaitFor([&] { return anyMenuOpen(); }, stepLimitMs),
                             qPrintable(round + QStringLiteral(": no menu opens")));
                    if (!escapeCloses()) {
                        window_.picture(QStringLiteral("23a-menu-left-open-") + look);
                        QFAIL(qPrintable(round + QStringLiteral(": Escape leaves the menu open")));
                    }
                    QVERIFY2(QTest::qWaitFor([&] { return litTitles().isEmpty(); }, stepLimitMs),
                             qPrintable(round + QStringLiteral(": lit after Escape: ") + litTitles().join(u',')));
                }
            }
            window_.picture(QStringLiteral("23a-after-the-menus-") + look);
        }
    }

    // A click gives the clicked control the keys and hides the ring until the next key, as on the
    // desktops: on a sidebar row and the settings button after Tab put the keys in the sidebar, and on
    // a switch, which Space then presses rather than the control out of view the keys were on.
    void aClickedControlTakesTheKeysWithoutARing()
    {
        Picture picture{window_, QStringLiteral("24-clicked-controls-take-the-keys")};
        QVERIFY(openSection(QStringLiteral("overview"), QStringLiteral("Overview")));
        QString failure;
        QVERIFY2(tabTo([](QQuickItem* item) { return WindowDriver::ancestorNamed(item, QStringLiteral("sidebar")); }, failure),
                 qPrintable(failure));
        QVERIFY(focusRingShown(window_.focusItem()));
        QVERIFY(openSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")));
        QQuickItem* row = sidebarRow(QStringLiteral("aiApps"));
        QVERIFY2(row && row->hasActiveFocus(), qPrintable(QStringLiteral("a click on a sidebar row leaves the keys on ") +
                                                        described(window_.focusItem())));
        QVERIFY2(!focusRingShown(row), "a click on a sidebar row shows a ring");
        QQuickItem* button = window_.shownNamed(QStringLiteral("settingsButton"));
        QVERIFY(button);
        window_.click(button);
        QVERIFY(waitForNamed(QStringLiteral("settingsForm")));
        QVERIFY2(button->hasActiveFocus() && !focusRingShown(button),
                 qPrintable(QStringLiteral("after a click on the settings button the keys are on ") + described(window_.focusItem()) +
                            (focusRingShown(button) ? QStringLiteral(", with a ring") : QString())));

        // Down to an agent's Copy by the keys, then to the GitHub switch by the wheel, and a click on it.
        QQuickItem* flickable = nullptr;
        QQuickItem* form = showSettings(&flickable);
        QVERIFY(form && flickable);
        QQuickItem* copy = tabTo(
            [](QQuickItem* item) {
                return item->objectName() == QLatin1String("copyButton") && WindowDriver::ancestorNamed(item, QStringLiteral("agentBox"));
            },
            failure, 40);
        QVERIFY2(copy, qPrintable(failure));
        QQuickItem* github = visibleNamed(QStringLiteral("githubRow"), form);
        QQuickItem* toggle = github ? github->property("switchControl").value<QQuickItem*>() : nullptr;
        QVERIFY(toggle && window_.scrollIntoView(toggle, flickable));
        window_.settledGrab();
        QVERIFY2(!window_.isWhollyShown(copy), "the agent's Copy stays in view");
        const bool wasOn = toggle->property("checked").toBool();
        window_.click(toggle);
        QVERIFY(QTest::qWaitFor([&] { return toggle->property("checked").toBool() != wasOn; }, stepLimitMs));
        QVERIFY2(toggle->hasActiveFocus() && !focusRingShown(toggle),
                 qPrintable(QStringLiteral("after a click on the GitHub switch the keys are on ") + described(window_.focusItem())));
        window_.key(Qt::Key_Space);
        QVERIFY2(QTest::qWaitFor([&] { return toggle->property("checked").toBool() == wasOn; }, stepLimitMs),
                 qPrintable(QStringLiteral("Space after the click pressed ") + described(window_.focusItem())));
        QVERIFY2(focusRingShown(toggle), "Space shows no ring on the switch");
        QVERIFY2(!window_.shownText(QStringLiteral("Copied")), "Space after the click copied an agent's text");
        window_.picture(QStringLiteral("24a-space-after-a-click"));
    }

    // Monitoring turned on by a click, and off again, moves nothing on the page, though the row above it
    // gains a note and loses it: the page keeps its scroll, and the switch stays under the pointer.
    void turningMonitoringByAClickMovesNothing()
    {
        Picture picture{window_, QStringLiteral("24b-monitoring-by-clicks")};
        QQuickItem* flickable = nullptr;
        QQuickItem* form = showSettings(&flickable);
        QVERIFY(form && flickable);
        QQuickItem* row = visibleNamed(QStringLiteral("monitoringRow"), form);
        QQuickItem* toggle = row ? row->property("switchControl").value<QQuickItem*>() : nullptr;
        QVERIFY(toggle);
        // The switch in the middle of the view, the page scrolled.
        const QRectF view = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
        flickable->setProperty("contentY", flickable->property("contentY").toReal() +
                                               toggle->mapToScene(QPointF(0, 0)).y() - view.center().y());
        window_.settledGrab();
        const qreal scroll = flickable->property("contentY").toReal();
        const qreal at = toggle->mapToScene(QPointF(0, 0)).y();
        QVERIFY2(scroll > 0 && window_.isWhollyShown(toggle), qPrintable(QStringLiteral("the switch stands at %1").arg(at)));
        for (const bool on : {true, false}) {
            window_.click(toggle);
            QVERIFY(QTest::qWaitFor([&] { return toggle->property("checked").toBool() == on; }, stepLimitMs));
            window_.settledGrab();
            if (on)
                window_.picture(QStringLiteral("24b-monitoring-turned-on"));
            const QString turned = on ? QStringLiteral("on") : QStringLiteral("off");
            QVERIFY2(flickable->property("contentY").toReal() == scroll,
                     qPrintable(QStringLiteral("turning Monitoring %1 scrolled the page from %2 to %3")
                                    .arg(turned).arg(scroll).arg(flickable->property("contentY").toReal())));
            QVERIFY2(toggle->mapToScene(QPointF(0, 0)).y() == at,
                     qPrintable(QStringLiteral("turning Monitoring %1 moved its switch by %2")
                                    .arg(turned).arg(toggle->mapToScene(QPointF(0, 0)).y() - at)));
        }
    }

    // What counts as the keys: a modifier alone (the Alt of Alt+Tab, Ctrl on the wheel) shows no ring
    // where a click put the keys, a shortcut does; Alt held when the window loses the keyboard is let
    // go, so its letters do not come back with the window.
    void aModifierAloneIsNoKeyButAShortcutIs()
    {
        Picture picture{window_, QStringLiteral("25-what-counts-as-keys")};
        QVERIFY(openSection(QStringLiteral("overview"), QStringLiteral("Overview")));
        QQuickItem* row = sidebarRow(QStringLiteral("overview"));
        QVERIFY(row && row->hasActiveFocus());
        QVERIFY(!focusRingShown(row));
        QQuickItem* page = window_.shownNamed(QStringLiteral("detail"));
        QVERIFY(page);
        for (const int modifier : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift})
            window_.key(modifier);
        window_.wheel(page, -120, Qt::ControlModifier);
        window_.settledGrab();
        QVERIFY2(!focusRingShown(window_.focusItem()), qPrintable(QStringLiteral("a modifier alone shows a ring on ") +
                                                                  described(window_.focusItem())));
        QVERIFY2(menuLetters() == 0, "a lone Alt leaves the menu letters shown");
        // Ctrl+2: the keys go along the sidebar with the section, with their ring.
        window_.key(Qt::Key_2, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return !isSelected(QStringLiteral("overview")); }, stepLimitMs));
        QVERIFY2(QTest::qWaitFor([&] { return focusRingShown(window_.focusItem()); }, stepLimitMs),
                 qPrintable(QStringLiteral("no ring after a shortcut, on ") + described(window_.focusItem())));

        // Alt held as another window takes the keyboard, and let go there.
        QQuickWindow* window = window_.window();
        QTest::keyPress(window, Qt::Key_Alt);
        QVERIFY(QTest::qWaitFor([&] { return menuLetters() == 3; }, stepLimitMs));
        QWindow other;
        other.resize(120, 80);
        other.show();
        other.requestActivate();
        QVERIFY2(QTest::qWaitForWindowActive(&other), "no other window takes the keyboard");
        other.close();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window_.settledGrab();
        const int letters = menuLetters();
        QTest::keyRelease(window, Qt::Key_Alt);
        QVERIFY2(letters == 0, "the Alt letters come back with the window");
    }

    // Ctrl+, with the keys in the sidebar takes them to Settings' own control, its button, as Ctrl+2 takes
    // them to the row of its section: Space there leaves Settings shown. Ctrl+1 takes them back to a row.
    void ctrlCommaTakesTheSidebarKeysToSettings()
    {
        Picture picture{window_, QStringLiteral("26-ctrl-comma-from-the-sidebar")};
        QVERIFY(openSection(QStringLiteral("overview"), QStringLiteral("Overview")));
        window_.key(Qt::Key_2, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return !isSelected(QStringLiteral("overview")); }, stepLimitMs));
        QQuickItem* row = window_.focusItem();
        QVERIFY2(row && WindowDriver::ancestorNamed(row, QStringLiteral("sidebar")),
                 qPrintable(QStringLiteral("after Ctrl+2 the keys are on ") + described(row)));
        window_.key(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY2(waitForNamed(QStringLiteral("settingsForm")), "Ctrl+, does not open Settings");
        QVERIFY2(keysReach(QStringLiteral("settingsButton")) && focusRingShown(window_.focusItem()),
                 qPrintable(QStringLiteral("after Ctrl+, the keys are on ") + described(window_.focusItem()) +
                            (focusRingShown(window_.focusItem()) ? QString() : QStringLiteral(", without a ring"))));
        window_.picture(QStringLiteral("26a-keys-on-settings"));
        window_.key(Qt::Key_Space);
        window_.settledGrab();
        QVERIFY2(window_.shownNamed(QStringLiteral("settingsForm")) && !isSelected(QStringLiteral("overview")),
                 "Space after Ctrl+, leaves Settings");
        window_.key(Qt::Key_1, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return isSelected(QStringLiteral("overview")); }, stepLimitMs));
        QVERIFY2(keysReach(QStringLiteral("row.overview")),
                 qPrintable(QStringLiteral("after Ctrl+1 from Settings the keys are on ") + described(window_.focusItem())));
    }

    // Ctrl+1…5 and Ctrl+, with the keys on a control of the page open their section and take the keys
    // where choosing it in the sidebar leaves them, with the ring: on its row, or on the Settings button;
    // Tab and Shift+Tab go on from there as from the sidebar, not from the window's first or last
    // control. Light and dark, at the window's narrowest and at 1280 points.
    void sectionKeysFromThePageTakeTheKeysAlong()
    {
        Picture picture{window_, QStringLiteral("26b-section-keys-from-the-page")};
        QQuickWindow* window = window_.window();
        const QSize before = window->size();
        sorvaline::Appearance* appearance = this->appearance();
        QVERIFY(appearance);
        const auto restore = qScopeGuard([&] { lookAsBefore(before); });
        const auto shows = [&](const QString& section) {
            // Settings has no row: its form shows it.
            return section == QLatin1String("settings") ? window_.shownNamed(QStringLiteral("settingsForm")) != nullptr
                                                        : isSelected(section);
        };
        const struct {
            int key;
            QString name;
            QString section;
            QString stop;
        } commands[] = {{Qt::Key_1, QStringLiteral("Ctrl+1"), QStringLiteral("overview"), QStringLiteral("row.overview")},
                        {Qt::Key_2, QStringLiteral("Ctrl+2"), QStringLiteral("systemData"), QStringLiteral("row.systemData")},
                        {Qt::Key_3, QStringLiteral("Ctrl+3"), QStringLiteral("aiApps"), QStringLiteral("row.aiApps")},
                        {Qt::Key_4, QStringLiteral("Ctrl+4"), QStringLiteral("developerAgents"), QStringLiteral("row.developerAgents")},
                        {Qt::Key_5, QStringLiteral("Ctrl+5"), QStringLiteral("quarantine"), QStringLiteral("row.quarantine")},
                        {Qt::Key_Comma, QStringLiteral("Ctrl+,"), QStringLiteral("settings"), QStringLiteral("settingsButton")}};
        const auto& overview = commands[0];
        const auto& settings = commands[5];
        for (const auto scheme : {sorvaline::Appearance::Light, sorvaline::Appearance::Dark}) {
            appearance->setSchemeOverride(scheme);
            const QString look = scheme == sorvaline::Appearance::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const QSize size : {QSize(window->minimumWidth(), before.height()), QSize(1280, 820)}) {
                window->resize(size);
                QVERIFY(QTest::qWaitFor([&] { return window->size() == size; }, stepLimitMs));
                for (const auto& command : commands) {
                    // From a control on the Overview's page; Ctrl+1 from one on Settings'.
                    const auto& from = &command == &overview ? settings : overview;
                    const QString round = QStringLiteral("%1 from a control of %2, %3 at %4 points")
                                              .arg(command.name, from.section, look)
                                              .arg(size.width());
                    window_.key(from.key, Qt::ControlModifier);
                    QVERIFY2(QTest::qWaitFor([&] { return shows(from.section); }, stepLimitMs),
                             qPrintable(round + QStringLiteral(": ") + from.name + QStringLiteral(" opens nothing")));
                    QString failure;
                    QQuickItem* control = tabTo([&](QQuickItem* item) { return onThePage(item); }, failure);
                    QVERIFY2(control, qPrintable(round + QStringLiteral(": ") + failure));
                    const QString onControl = QStringLiteral(" (the keys were on ") + described(control) + QLatin1Char(')');
                    window_.key(command.key, Qt::ControlModifier);
                    QVERIFY2(QTest::qWaitFor([&] { return shows(command.section); }, stepLimitMs),
                             qPrintable(round + QStringLiteral(": the section is not shown") + onControl));
                    QVERIFY2(keysReach(command.stop) && focusRingShown(window_.focusItem()),
                             qPrintable(round + QStringLiteral(": the keys are on ") + described(window_.focusItem()) +
                                        (focusRingShown(window_.focusItem()) ? QString() : QStringLiteral(", without a ring")) +
                                        onControl));
                    if (command.key == Qt::Key_4)
                        window_.picture(QStringLiteral("26b-ctrl-4-from-the-page-%1-%2").arg(look).arg(size.width()));
                    // On from there as from the sidebar: a row's Tab goes to the Settings button, whose
                    // Shift+Tab goes back to the chosen row, or to the first row when Settings shows.
                    const bool onRow = command.stop != settings.stop;
                    window_.key(Qt::Key_Tab, onRow ? Qt::NoModifier : Qt::ShiftModifier);
                    const QString next = onRow ? settings.stop : overview.stop;
                    QVERIFY2(keysReach(next), qPrintable(round + QStringLiteral(": ") +
                                                         (onRow ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab")) +
                                                         QStringLiteral(" goes to ") + described(window_.focusItem())));
                    window_.key(Qt::Key_Tab, onRow ? Qt::ShiftModifier : Qt::NoModifier);
                    QVERIFY2(keysReach(command.stop),
                             qPrintable(round + QStringLiteral(": back from ") + next + QStringLiteral(" the keys go to ") +
                                        described(window_.focusItem())));
                }
            }
        }
    }

    // The shown section's own key, with the keys on a control of its page (a checkbox of Apps and AI),
    // takes them to its row, or to the Settings button, with the ring, as every other section's key
    // does; the section stays shown.
    void aSectionsOwnKeyTakesTheKeysAlong_data() { looks(); }
    void aSectionsOwnKeyTakesTheKeysAlong()
    {
        const QSize before = window_.window()->size();
        const auto restore = qScopeGuard([&] { lookAsBefore(before); });
        const QString look = takeLook();
        for (const SectionCommand& command : sectionCommands()) {
            const QString round = command.name + QStringLiteral(" on its own section, ") + look;
            window_.key(command.key, Qt::ControlModifier);
            QVERIFY2(QTest::qWaitFor([&] { return sectionShown(command.section); }, stepLimitMs),
                     qPrintable(round + QStringLiteral(": the section is not shown")));
            QString failure;
            QQuickItem* control = tabTo([&](QQuickItem* item) { return onThePage(item); }, failure);
            QVERIFY2(control, qPrintable(round + QStringLiteral(": ") + failure));
            const QString onControl = QStringLiteral(" (the keys were on ") + described(control) + QLatin1Char(')');
            window_.key(command.key, Qt::ControlModifier);
            QVERIFY2(keysReachWithRing(command.stop, failure), qPrintable(round + QStringLiteral(": ") + failure + onControl));
            QVERIFY2(sectionShown(command.section), qPrintable(round + QStringLiteral(": the section went")));
            if (command.key == Qt::Key_3)
                window_.picture(QStringLiteral("26c-own-section-key-") + look);
        }
    }

    // A section key pressed with the keys in a command the user clicked into on Settings (the
    // command-line tool's, Claude Code's) takes them to the opened section's row with the ring, as from
    // a control of the page, and the arrows go on from there.
    void aSectionKeyFromAClickedCommandTakesTheKeysAlong_data() { looks(); }
    void aSectionKeyFromAClickedCommandTakesTheKeysAlong()
    {
        const QSize before = window_.window()->size();
        const auto restore = qScopeGuard([&] { lookAsBefore(before); });
        const QString look = takeLook();
        const QList<SectionCommand> commands = sectionCommands();
        for (const QString& box : {QStringLiteral("linkCommandBox"), QStringLiteral("agentBox")}) {
            for (int at = 0; at < 5; ++at) {
                const SectionCommand& command = commands[at];
                const QString round = command.name + QStringLiteral(" from ") + box + QStringLiteral(", ") + look;
                QQuickItem* text = settingsCommand(box);
                QVERIFY2(text, qPrintable(round + QStringLiteral(": no command to click into")));
                window_.click(text);
                QVERIFY2(QTest::qWaitFor([&] { return text->hasActiveFocus(); }, stepLimitMs),
                         qPrintable(round + QStringLiteral(": a click into the command gives it no keys")));
                window_.key(command.key, Qt::ControlModifier);
                QVERIFY2(QTest::qWaitFor([&] { return sectionShown(command.section); }, stepLimitMs),
                         qPrintable(round + QStringLiteral(": the section is not shown")));
                QString failure;
                QVERIFY2(keysReachWithRing(command.stop, failure), qPrintable(round + QStringLiteral(": ") + failure));
                if (at == 3)
                    window_.picture(QStringLiteral("26d-ctrl-4-from-a-clicked-command-") + look);
                // On along the rows: Down to the next section, Up from the last.
                const SectionCommand& next = commands[at < 4 ? at + 1 : at - 1];
                window_.key(at < 4 ? Qt::Key_Down : Qt::Key_Up);
                QVERIFY2(QTest::qWaitFor([&] { return sectionShown(next.section); }, stepLimitMs) &&
                             keysReachWithRing(next.stop, failure),
                         qPrintable(round + QStringLiteral(": the arrow key moves nothing: ") + failure));
            }
        }
    }

    // The seconds after a rescan, while its figures and the disk's accounting come in and the sidebar's
    // rows are built anew under the keys: no frame shows the keys off the rows or without their ring, and
    // each section key takes them along to its row. Ctrl+1, then Ctrl+3 from the Overview's row; Claude
    // Code's logs grow, so that the rescan changes Apps and AI's figure and builds its row anew as the scan
    // ends; Ctrl+2 as the scan ends, then Ctrl+1 once the Overview says the accounting is done.
    void aRescanLeavesTheKeysOnTheSidebar_data() { looks(); }
    void aRescanLeavesTheKeysOnTheSidebar()
    {
        const QSize before = window_.window()->size();
        const auto restore = qScopeGuard([&] { lookAsBefore(before); });
        const QString look = takeLook();
        QString failure;
        window_.key(Qt::Key_1, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return isSelected(QStringLiteral("overview")); }, stepLimitMs) &&
                     keysReachWithRing(QStringLiteral("row.overview"), failure),
                 qPrintable(QStringLiteral("Ctrl+1: ") + failure));
        window_.key(Qt::Key_3, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return isSelected(QStringLiteral("aiApps")); }, stepLimitMs) &&
                     keysReachWithRing(QStringLiteral("row.aiApps"), failure),
                 qPrintable(QStringLiteral("Ctrl+3 from the Overview's row: ") + failure));
        QQuickItem* scanButton = window_.shownNamed(QStringLiteral("scanButton"));
        QVERIFY(scanButton);
        // Each look's rescan finds the logs a size the last scan did not.
        static int rescans = 0;
        QVERIFY(home_.writeDebugLog("rescanned.txt", ++rescans * 1024 * 1024));
        const auto removeGrown = qScopeGuard([&] { std::filesystem::remove(home_.debugLogs() / "rescanned.txt"); });
        const QPointer<QQuickItem> rowBefore = window_.shownNamed(QStringLiteral("row.aiApps"));
        QVERIFY(rowBefore);
        // Every frame, as it is shown: where the keys are while nothing but the program moves them.
        QStringList lost;
        int frames = 0;
        QObject watch;
        // Every item the keys went to meanwhile, for the eye of whoever reads a failure.
        QStringList went;
        connect(window_.window(), &QQuickWindow::activeFocusItemChanged, &watch, [&] {
            QQuickItem* focus = window_.focusItem();
            went.append(described(focus) + (focus && !focus->window() ? QStringLiteral(" (out of the window)") : QString()));
        }, Qt::DirectConnection);
        connect(window_.window(), &QQuickWindow::frameSwapped, &watch, [&] {
            ++frames;
            QQuickItem* focus = window_.focusItem();
            const bool onRow = focus && focus->objectName().startsWith(QLatin1String("row.")) &&
                               WindowDriver::ancestorNamed(focus, QStringLiteral("sidebar")) && focusRingShown(focus);
            if (!onRow && (lost.isEmpty() || lost.last() != described(focus)))
                lost.append(described(focus));
        }, Qt::DirectConnection);
        window_.key(Qt::Key_R, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return scanButton->property("isScanning").toBool(); }, stepLimitMs), "Ctrl+R starts no scan");
        QVERIFY2(QTest::qWaitFor([&] { return !scanButton->property("isScanning").toBool(); }, scanLimitMs), "the scan does not end");
        QVERIFY2(QTest::qWaitFor([&] { return rowBefore.isNull(); }, stepLimitMs), "the rescan does not build Apps and AI's row anew");
        QVERIFY2(keysReachWithRing(QStringLiteral("row.aiApps"), failure),
                 qPrintable(QStringLiteral("Apps and AI's row built anew: ") + failure));
        window_.key(Qt::Key_2, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return isSelected(QStringLiteral("systemData")); }, stepLimitMs) &&
                     keysReachWithRing(QStringLiteral("row.systemData"), failure),
                 qPrintable(QStringLiteral("Ctrl+2 as the scan ends: ") + failure));
        window_.settledGrab(stepLimitMs);
        window_.key(Qt::Key_1, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return isSelected(QStringLiteral("overview")); }, stepLimitMs) &&
                     keysReachWithRing(QStringLiteral("row.overview"), failure),
                 qPrintable(QStringLiteral("Ctrl+1 after the rescan: ") + failure));
        // The Overview says when the accounting is done; the keys are watched until then.
        QVERIFY(waitForNamed(QStringLiteral("freeFigure")));
        QVERIFY2(QTest::qWaitFor([&] { return !window_.shownNamed(QStringLiteral("updating")); }, scanLimitMs),
                 "the Overview stays \"Updating…\"");
        window_.settledGrab(stepLimitMs);
        window_.picture(QStringLiteral("26e-keys-after-a-rescan-") + look);
        QVERIFY2(frames > 0, "no frame was shown");
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("frames showed the keys on ") + lost.join(QStringLiteral(", then ")) +
                                            QStringLiteral("; the keys went to ") + went.join(QStringLiteral(", "))));
        window_.key(Qt::Key_2, Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return isSelected(QStringLiteral("systemData")); }, stepLimitMs) &&
                     keysReachWithRing(QStringLiteral("row.systemData"), failure),
                 qPrintable(QStringLiteral("Ctrl+2 after the accounting: ") + failure));
    }

    // A command the user clicked into keeps the keys: Tab into the sidebar onto Apps and AI, Settings by
    // a click on its button, then a click into the command-line helper's command, whose text then takes
    // the keys, though the sidebar row they were on is no Tab stop any more.
    void aTextClickedIntoKeepsTheKeys()
    {
        Picture picture{window_, QStringLiteral("21-text-clicked-into")};
        QVERIFY(openSection(QStringLiteral("aiApps"), QStringLiteral("Apps and AI")));
        QString failure;
        QVERIFY2(tabTo([](QQuickItem* item) { return item->objectName() == QLatin1String("row.aiApps"); }, failure),
                 qPrintable(failure));
        QQuickItem* button = window_.shownNamed(QStringLiteral("settingsButton"));
        QVERIFY(button);
        window_.click(button);
        QQuickItem* form = waitForNamed(QStringLiteral("settingsForm"));
        QVERIFY2(form, "the settings button opens no settings");
        QQuickItem* flickable = form->parentItem() ? form->parentItem()->parentItem() : nullptr;
        QQuickItem* text = nullptr;
        for (QQuickItem* item : window_.visibleItems(form))
            if (!text && item->objectName() == QLatin1String("copyBoxText"))
                text = item;
        QVERIFY2(flickable && text && window_.scrollIntoView(text, flickable), "Settings show no command to copy");
        window_.settledGrab();
        window_.click(text);
        QVERIFY2(QTest::qWaitFor([&] { return text->hasActiveFocus(); }, stepLimitMs), "a click into the command gives it no keys");
        QTest::qWait(nothingHappensMs);
        QVERIFY2(text->hasActiveFocus(), qPrintable(QStringLiteral("the keys went from the command to ") + described(window_.focusItem())));
        QVERIFY(openSection(QStringLiteral("overview"), QStringLiteral("Overview")));
    }

    // A container started from one image and a tag added to another while an apply of three runs, after
    // its first removal: each image command looks at the engine again right before it runs, so neither is
    // touched. The row of the image a container now uses gives its lock once; the summary sends the user
    // to the rows' reasons.
    void dockerImagesChangedAfterTheScanAreNotTouched()
    {
        Picture picture{window_, QStringLiteral("30-docker-changed-after-the-scan")};
        dismissSummary();
        const QString first = imageID('1'), run = imageID('2'), stop = imageID('3');
        docker_.addImage(first, {QStringLiteral("first:1")}, 900000000);
        docker_.addImage(run, {QStringLiteral("run:1"), QStringLiteral("run:latest")}, 800000000);
        docker_.addImage(stop, {QStringLiteral("stop:1"), QStringLiteral("stop:2")}, 700000000);
        QString failure;
        QVERIFY2(tickDockerRows({QStringLiteral("Docker image first:1"), QStringLiteral("Docker image run:1, run:latest"),
                                 QStringLiteral("Docker image stop:1, stop:2")},
                                failure),
                 qPrintable(failure));
        const qsizetype before = dockerRemovals().size();
        docker_.holdRemovals(true);
        auto release = qScopeGuard([&] { docker_.holdRemovals(false); });
        QVERIFY2(applyTheTicked(failure), qPrintable(failure));
        QVERIFY2(QTest::qWaitFor([&] { return dockerRemovals().size() > before; }, applyLimitMs), "no removal reached the engine");
        QCOMPARE(dockerRemovals().mid(before), QStringList{QStringLiteral("DELETE /images/") + first});
        docker_.startContainer(run);
        docker_.addTag(stop, QStringLiteral("stop:prod"));
        release.dismiss();
        docker_.holdRemovals(false);

        QStringList lines;
        QVERIFY2(summarySays(QStringLiteral("2 items not changed. The reason is shown under each one."), lines), qPrintable(quoted(lines)));
        QCOMPARE(dockerRemovals().mid(before), QStringList{QStringLiteral("DELETE /images/") + first});
        QVERIFY2(QTest::qWaitFor([&] { return !listedRow(QStringLiteral("Docker image first:1")); }, scanLimitMs),
                 "the removed image stays listed");
        // The rescan lists the used image locked, and the other under its three tags.
        const QString used = QStringLiteral("Docker image run:1, run:latest");
        const QString lock = QStringLiteral("Containers use this image. Remove those containers first to make it available.");
        QVERIFY2(QTest::qWaitFor([&] { QQuickItem* row = listedRow(used); return row && window_.shownText(lock, row); }, scanLimitMs),
                 qPrintable(quoted(window_.shownTexts())));
        QQuickItem* usedRow = listedRow(used);
        QVERIFY(window_.scrollIntoView(usedRow, window_.shownNamed(QStringLiteral("list"))));
        QCOMPARE(window_.shownTexts(usedRow).count(lock), 1);
        const QString retagged = QStringLiteral("Docker image stop:1, stop:2, stop:prod");
        QVERIFY2(QTest::qWaitFor([&] { return listedRow(retagged) != nullptr; }, scanLimitMs), qPrintable(quoted(window_.shownTexts())));
        QCOMPARE(dockerRowStatus(retagged),
                 QStringLiteral("This item changed after the scan. Scan again to see it as it is now. Nothing was changed."));
        window_.picture(QStringLiteral("30a-docker-rows-after-the-apply"));
        dismissSummary();
    }

    // Changes that come between the last look and the command itself: what Docker did is what the rows
    // and the summary say. A tag that went is named, an image that stayed is not called deleted, and its
    // bytes are not counted as freed.
    void aDockerRemovalSaysWhatDockerDid()
    {
        Picture picture{window_, QStringLiteral("31-docker-what-it-did")};
        dismissSummary();
        const QString race = imageID('4'), grow = imageID('5');
        docker_.addImage(race, {QStringLiteral("race:1"), QStringLiteral("race:latest")}, 2000000);
        docker_.addImage(grow, {QStringLiteral("grow:1"), QStringLiteral("grow:2")}, 3000000);
        QString failure;
        QVERIFY2(tickDockerRows({QStringLiteral("Docker image race:1, race:latest"), QStringLiteral("Docker image grow:1, grow:2")},
                                failure),
                 qPrintable(failure));
        docker_.changeBeforeRemovalOf(QStringLiteral("race:1"), DockerStandIn::Change::startContainer, race);
        docker_.changeBeforeRemovalOf(QStringLiteral("grow:1"), DockerStandIn::Change::addTag, grow, QStringLiteral("grow:prod"));
        QVERIFY2(applyTheTicked(failure), qPrintable(failure));

        const QString raceKept = QStringLiteral("Docker removed the tag race:1. Docker kept race:latest: a container uses it.");
        const QString growKept = QStringLiteral("Docker removed the tags grow:1, grow:2. The image stays: Docker still holds it under another tag.");
        QStringList lines;
        QVERIFY2(summarySays(QStringLiteral("Docker image race:1, race:latest: ") + raceKept, lines), qPrintable(quoted(lines)));
        QVERIFY2(summarySays(QStringLiteral("Docker image grow:1, grow:2: ") + growKept, lines), qPrintable(quoted(lines)));
        QVERIFY2(summarySays(QStringLiteral("Quarantined: 0 bytes \u00B7 Archived: 0 bytes \u00B7 Deleted: 0 bytes"), lines),
                 qPrintable(quoted(lines)));
        QVERIFY2(!lines.join(u' ').contains(QStringLiteral("not changed")), qPrintable(quoted(lines)));
        // Under their new names once the rescan lists them.
        QVERIFY2(QTest::qWaitFor([&] { return listedRow(QStringLiteral("Docker image grow:prod")) != nullptr; }, scanLimitMs),
                 qPrintable(quoted(window_.shownTexts())));
        QCOMPARE(dockerRowStatus(QStringLiteral("Docker image grow:prod")), growKept);
        QCOMPARE(dockerRowStatus(QStringLiteral("Docker image race:latest")), raceKept);
        dismissSummary();
    }

    // An engine that stops answering between the scan and the apply: nothing is removed, the card says
    // where it was that Docker stopped answering, and the summary gives the reason of the row that went:
    // the engine is not running, as Docker's client says, not that the item changed.
    void aStoppedDockerEngineSaysSoWhereItsCardWas()
    {
        Picture picture{window_, QStringLiteral("32-docker-stopped")};
        dismissSummary();
        const QString last = imageID('6');
        docker_.addImage(last, {QStringLiteral("last:1")}, 1000000);
        QString failure;
        QVERIFY2(tickDockerRows({QStringLiteral("Docker image last:1")}, failure), qPrintable(failure));
        const qsizetype before = dockerRemovals().size();
        docker_.setAnswering(false);
        auto answer = qScopeGuard([&] { docker_.setAnswering(true); });
        QVERIFY2(applyTheTicked(failure), qPrintable(failure));

        QQuickItem* note = waitForNamed(QStringLiteral("sourceNote:docker"), nullptr, applyLimitMs);
        QVERIFY2(note, qPrintable(QStringLiteral("nothing is said where the Docker card was: ") + quoted(window_.shownTexts())));
        QCOMPARE(note->property("text").toString(), QStringLiteral("Docker: Docker stopped answering, so its items are not listed."));
        QVERIFY2(!window_.shownNamed(QStringLiteral("toolCard:docker")), "the Docker card stays");
        QStringList lines;
        QVERIFY2(summarySays(QStringLiteral("Docker image last:1: Docker did not remove it: Cannot connect to the Docker daemon at ") +
                                 QString::fromLocal8Bit(qgetenv("DOCKER_HOST")) + QStringLiteral(". Is the docker daemon running?"),
                             lines),
                 qPrintable(quoted(lines)));
        QVERIFY2(!lines.join(u' ').contains(QStringLiteral("shown under")), qPrintable(quoted(lines)));
        QCOMPARE(dockerRemovals().size(), before);
        dismissSummary();
    }
};

int main(int argc, char** argv)
{
    return e2e::inWrittenHome<DeveloperHome>([&](DeveloperHome& developerHome, const QByteArray& runtime) {
        QFile recorded(QStringLiteral(SORVALINE_FIXTURES_DIR "/sources/docker-system-df-v.json"));
        if (!recorded.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "e2e: the recorded Docker report is missing\n");
            return 2;
        }
        const QString socket = QString::fromLocal8Bit(runtime) + QStringLiteral("/docker.sock");
        const QByteArray report = recorded.readAll();
        qputenv("DOCKER_HOST", "unix://" + socket.toLocal8Bit());

        // Started with the window, before the onboarding ends and the first scan asks the engine.
        std::unique_ptr<DockerStandIn> docker;
        return e2e::runSuite(argc, argv, [&](WindowDriver& driver) -> std::unique_ptr<QObject> {
            docker = std::make_unique<DockerStandIn>(socket, report, QHash<QString, QStringList>{{alpineImageID, {alpineSecondTag}}});
            return std::make_unique<ProgramThroughItsWindow>(driver, *docker, developerHome);
        });
    });
}

#include "ProgramThroughItsWindow.moc"
