#pragma once
// The program's own check under a virtual display: waits for the first scan, opens every section through
// its menu command, saves a picture of each, and quits through the deferred quit. QML warnings seen on
// the way make the run fail.
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QQuickWindow;

namespace sorvaline {

class AppDelegate;

class SmokeRun : public QObject {
    Q_OBJECT

public:
    SmokeRun(AppDelegate* delegate, QQuickWindow* window, QDir screenshots, QObject* parent = nullptr);

    // Starts collecting QML warnings; call before the window is built.
    static void installMessageHandler();
    static const QStringList& qmlWarnings();
    // Whether every step ran and no QML warning came.
    bool succeeded() const { return done_ && failures_.isEmpty() && qmlWarnings().isEmpty(); }

    void start();

private:
    void waitForScan();
    void openNext();
    void capture(const QString& name);
    void fail(const QString& why);

    QPointer<AppDelegate> delegate_;
    QPointer<QQuickWindow> window_;
    QDir screenshots_;
    QStringList steps_;
    QStringList failures_;
    int waited_ = 0;
    bool done_ = false;
};

} // namespace sorvaline
