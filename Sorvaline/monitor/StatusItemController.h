#pragma once
// The tray item while monitoring is on: the glyph, and a menu rebuilt from a fresh state whenever the
// state changes and before it shows. Header lines are disabled text actions, since tray hosts export
// no widgets. Quit asks the application's deferred quit, so a running batch finishes first.
#include "monitor/StatusMenuModel.h"

#include <QIcon>
#include <QObject>
#include <QPalette>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace sorvaline {

class StatusItemPresenting {
public:
    virtual ~StatusItemPresenting() = default;
    virtual void remove() = 0;
};

class StatusItemController : public QObject, public StatusItemPresenting {
    Q_OBJECT

public:
    StatusItemController(StatusMenuActions actions, std::function<void()> requestQuit, QObject* parent = nullptr);
    ~StatusItemController() override;

    void remove() override;

    // Call when the state changed; the menu is also rebuilt before it shows.
    void rebuildMenu();

    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }
    const std::vector<AlertRoute>& routes() const { return routes_; }

    // Chooses the alert item tagged `tag` in the last rebuild; out of range does nothing.
    void alertSelected(int tag);

    // The W mark in the palette's text colour at the sizes trays ask for.
    static QIcon glyph(const QPalette& palette);

private:
    void addHeader(const QString& lastCheck, std::optional<std::int64_t> reclaimable);
    void addEntry(const StatusMenuEntry& entry);

    StatusMenuActions actions_;
    std::function<void()> requestQuit_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::vector<AlertRoute> routes_;
};

// What closing the window means. Without monitoring the application quits. With monitoring it goes
// on so the daily checks keep running: hidden behind its tray item, or, with no tray to come back
// through, minimised to the task bar.
enum class WindowCloseOutcome { quit, hide, minimise };
WindowCloseOutcome windowCloseOutcome(bool monitoringEnabled, bool trayAvailable);

} // namespace sorvaline
