/*
 * Shows a tray icon whose menu is built from the application's current state, and passes the
 * user's choices back through closures. Each rebuild empties the menu, asks for a fresh state and
 * adds the header lines followed by the state's entries. Alert routes are kept in a list beside
 * the menu, and an alert's action carries its index there, so menu and list must be cleared and
 * filled together. windowCloseOutcome() stands apart and uses none of this.
 */
#include "monitor/StatusItemController.h"

#include "model/ProductIdentity.h"
#include "vocabulary/AppText.h"
#include "vocabulary/DisplayTexts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace sorvaline {

namespace {

// Qt menus read a single ampersand as a shortcut mark, so it is doubled: "A & B" becomes "A && B"
// and shows as "A & B".
QString menuTitle(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QAction* addDisabled(QMenu& menu, const QString& text)
{
    QAction* action = menu.addAction(menuTitle(text));
    action->setEnabled(false);
    return action;
}

} // namespace

StatusItemController::StatusItemController(StatusMenuActions actions, std::function<void()> requestQuit,
                                           QObject* parent)
    : QObject(parent), actions_(std::move(actions)), requestQuit_(std::move(requestQuit)),
      menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>())
{
    tray_->setIcon(glyph(QApplication::palette()));
    tray_->setToolTip(ProductIdentity::appName);
    tray_->setContextMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusItemController::rebuildMenu);
    // Fills the menu before the icon first shows. The state and now closures are therefore called
    // during construction and must already work by then.
    rebuildMenu();
    tray_->show();
}

StatusItemController::~StatusItemController()
{
    // The tray icon refers to the menu: drop it first.
    tray_.reset();
}

void StatusItemController::remove()
{
    // Only hides the icon; the tray object and its menu live on until the controller is destroyed.
    tray_->hide();
}

WindowCloseOutcome windowCloseOutcome(bool monitoringEnabled, bool trayAvailable)
{
    // Checked first, so the tray makes no difference while monitoring is off.
    if (!monitoringEnabled)
        return WindowCloseOutcome::quit;
    return trayAvailable ? WindowCloseOutcome::hide : WindowCloseOutcome::minimise;
}

QIcon StatusItemController::glyph(const QPalette& palette)
{
    static constexpr QPointF points[] = {{170, 280}, {350, 760}, {512, 420}, {674, 760}, {854, 280}};
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The points and the pen width are on a 1024-unit grid scaled to each pixmap. At size 16
        // the unit is 1/64, so the middle point (512, 420) lands at about (8, 6.6) and the
        // 150-unit pen is about 2.3 pixels wide.
        const double unit = size / 1024.0;
        QPainterPath path(points[0] * unit);
        for (std::size_t i = 1; i < std::size(points); ++i)
            path.lineTo(points[i] * unit);
        painter.setPen(QPen(palette.color(QPalette::WindowText), 150 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        // Painting has to end before the icon takes the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void StatusItemController::rebuildMenu()
{
    // Clearing deletes the old actions, which the menu owns, so no action pointer may be kept
    // across a rebuild. The routes go with them, and tags start again at 0.
    menu_->clear();
    routes_.clear();
    const StatusMenuState state = actions_.state();
    const QDateTime now = actions_.now();
    const QString lastCheck = state.lastCheck ? StatusMenuState::lastCheckText(*state.lastCheck, now)
                                              : AppText::text(QStringLiteral("Not checked yet."));
    addHeader(lastCheck, state.reclaimableBytes);
    const std::vector<StatusMenuEntry> entries = state.entries();
    // The section title is added only when an alert follows it; otherwise the entries come
    // straight after the header.
    const bool hasAlerts = std::any_of(entries.begin(), entries.end(), [](const StatusMenuEntry& e) {
        return std::holds_alternative<StatusMenuEntry::Alert>(e.value);
    });
    if (hasAlerts)
        menu_->addSection(AppText::text(QStringLiteral("Alerts")));
    for (const StatusMenuEntry& entry : entries)
        addEntry(entry);
}

void StatusItemController::addHeader(const QString& lastCheck, std::optional<std::int64_t> reclaimable)
{
    // An absent amount leaves out both lines, while a known amount of 0 still shows them.
    if (reclaimable) {
        addDisabled(*menu_, AppText::text(QStringLiteral("Can be freed")));
        addDisabled(*menu_, formatByteCount(*reclaimable));
    }
    addDisabled(*menu_, lastCheck);
}

void StatusItemController::addEntry(const StatusMenuEntry& entry)
{
    // A separator has no title; the empty string stands in and is not used in its branch.
    const QString title = menuTitle(entry.title().value_or(QString()));
    if (std::holds_alternative<StatusMenuEntry::Separator>(entry.value)) {
        menu_->addSeparator();
    } else if (const auto* alert = std::get_if<StatusMenuEntry::Alert>(&entry.value)) {
        // Taken before the push, so the tag is the index this route is about to get: the first
        // alert gets 0, the second 1.
        const int tag = int(routes_.size());
        routes_.push_back(alert->route);
        QAction* action = menu_->addAction(title);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { alertSelected(tag); });
    } else if (const auto* check = std::get_if<StatusMenuEntry::CheckNow>(&entry.value)) {
        QAction* action = menu_->addAction(title);
        action->setEnabled(check->enabled);
        connect(action, &QAction::triggered, this, [this] { actions_.checkNow(); });
    } else if (std::holds_alternative<StatusMenuEntry::OpenWindow>(entry.value)) {
        connect(menu_->addAction(title), &QAction::triggered, this, [this] { actions_.openWindow(); });
    } else {
        // Whatever is left is treated as Quit, so a new kind of entry needs its own branch above
        // this one.
        QAction* quit = menu_->addAction(title);
        quit->setShortcut(QKeySequence::Quit);
        connect(quit, &QAction::triggered, this, [this] { requestQuit_(); });
    }
}

void StatusItemController::alertSelected(int tag)
{
    if (tag >= 0 && std::size_t(tag) < routes_.size())
        actions_.open(routes_[std::size_t(tag)]);
}

} // namespace sorvaline
