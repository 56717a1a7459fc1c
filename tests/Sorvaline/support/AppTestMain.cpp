#include "AppTestMain.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace sorvaline::test {

void isolateProcessEnvironment()
{
    static QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "no temporary folder for the test's home\n");
        std::abort();
    }
    const QString base = root.path();
    const auto folder = [&](const char* name) {
        const QString path = base + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path.toLocal8Bit();
    };
    qputenv("HOME", folder("home"));
    qputenv("XDG_CONFIG_HOME", folder("home/.config"));
    qputenv("XDG_DATA_HOME", folder("home/.local/share"));
    qputenv("XDG_CACHE_HOME", folder("home/.cache"));
    qputenv("XDG_STATE_HOME", folder("home/.local/state"));
    qputenv("XDG_RUNTIME_DIR", folder("runtime"));
    qputenv("TMPDIR", folder("tmp"));
    // Nothing reaches the user's buses unless a test hands a connection over itself.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sorvaline-test-bus");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/sorvaline-test-bus");
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

namespace {

QtMessageHandler testLogHandler = nullptr;

void endWhenAThreadCannotStart(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    testLogHandler(type, context, message);
    // Qt's own words when a thread cannot be created or given its stack.
    if (!message.startsWith(QLatin1String("QThread::start: ")))
        return;
    // As a fatal message, the test log records the failure in the test under way and closes.
    testLogHandler(QtFatalMsg, context, QStringLiteral("a thread could not be started, so work handed to it never runs"));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

void failWhenAThreadCannotStart()
{
    if (!testLogHandler)
        testLogHandler = qInstallMessageHandler(endWhenAThreadCannotStart);
}

} // namespace sorvaline::test
