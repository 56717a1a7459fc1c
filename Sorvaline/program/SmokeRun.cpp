/*
 * Drives the running window through a chain of single-shot timers instead of a blocking loop, so
 * the application's event loop keeps working between steps. waitForScan() re-arms itself through
 * onboarding and scanning, then hands over to openNext(), which takes one entry off steps_ per
 * round and finally asks for the quit. Failures are gathered rather than thrown; succeeded()
 * weighs them afterwards together with the messages that the process-wide handler collected.
 */
#include "SmokeRun.h"

#include "viewmodels/AppDelegate.h"

#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QVariant>

#include <cstdio>

namespace sorvaline {

namespace {

QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The category may be null, so an empty text stands in for it. The search for ".qml:" below
    // also catches messages that name a QML file under another category.
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    const bool fromQml = category.startsWith(QLatin1String("qml")) || category.startsWith(QLatin1String("js")) ||
                         message.contains(QLatin1String(".qml:"));
    if (type >= QtWarningMsg && fromQml)
        warnings.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

constexpr int pollMs = 200;
constexpr int scanTimeoutMs = 180000;
constexpr int settleMs = 800;

} // namespace

void SmokeRun::installMessageHandler()
{
    // Call once: a second call would store collect() as its own previousHandler, and the next
    // message would recurse without end.
    previousHandler = qInstallMessageHandler(collect);
}

const QStringList& SmokeRun::qmlWarnings()
{
    return warnings;
}

SmokeRun::SmokeRun(AppDelegate* delegate, QQuickWindow* window, QDir screenshots, QObject* parent)
    : QObject(parent), delegate_(delegate), window_(window), screenshots_(std::move(screenshots))
{
    // Each content section through its numbered command, then the settings command.
    steps_ = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("settings")};
}

void SmokeRun::start()
{
    // Creates the folder itself, since QImage::save() does not; a failure here shows up later as a
    // picture that could not be saved.
    screenshots_.mkpath(QStringLiteral("."));
    QTimer::singleShot(pollMs, this, &SmokeRun::waitForScan);
}

void SmokeRun::fail(const QString& why)
{
    failures_.append(why);
    std::fprintf(stderr, "smoke: %s\n", qPrintable(why));
}

void SmokeRun::waitForScan()
{
    if (!delegate_ || !window_)
        return;
    AppModel& model = delegate_->model();
    // A fresh home is a first launch: go through the onboarding as a person would, page by page.
    if (OnboardingFlow* flow = model.onboardingObject(); model.onboardingActive() && flow) {
        // currentIndex() counts from 0, so the first page is saved as smoke-onboarding-1.png.
        // These rounds leave waited_ alone; it counts the scan polls below.
        capture(QStringLiteral("onboarding-") + QString::number(flow->currentIndex() + 1));
        flow->advance();
        QTimer::singleShot(settleMs, this, &SmokeRun::waitForScan);
        return;
    }
    ScanViewModel& scan = model.scan();
    if (scan.hasReport() && !scan.isScanning()) {
        std::fprintf(stderr, "smoke: first scan finished with %d sources\n", int(scan.report()->results.size()));
        capture(QStringLiteral("first-scan"));
        QTimer::singleShot(settleMs, this, &SmokeRun::openNext);
        return;
    }
    waited_ += pollMs;
    // At 200 ms per poll, 900 polls reach exactly 180000 and still pass; the 901st gives up. done_
    // is set then, yet the recorded failure keeps succeeded() false.
    if (waited_ > scanTimeoutMs) {
        fail(QStringLiteral("the first scan did not finish"));
        done_ = true;
        delegate_->requestQuit();
        return;
    }
    QTimer::singleShot(pollMs, this, &SmokeRun::waitForScan);
}

void SmokeRun::openNext()
{
    if (!delegate_ || !window_)
        return;
    if (steps_.isEmpty()) {
        done_ = true;
        std::fprintf(stderr, "smoke: quitting through the deferred quit\n");
        QVariant ok;
        QMetaObject::invokeMethod(window_, "trigger", Q_RETURN_ARG(QVariant, ok),
                                  Q_ARG(QVariant, QStringLiteral("quit")));
        // If the call itself fails, ok stays invalid and reads as false too. Quitting directly
        // then keeps the run from staying open.
        if (!ok.toBool()) {
            fail(QStringLiteral("no quit command in the menu"));
            delegate_->requestQuit();
        }
        return;
    }
    const QString step = steps_.takeFirst();
    const QString command = step == QLatin1String("settings") ? QStringLiteral("settings")
                                                              : QStringLiteral("section.") + step;
    QVariant ok;
    QMetaObject::invokeMethod(window_, "trigger", Q_RETURN_ARG(QVariant, ok), Q_ARG(QVariant, command));
    if (!ok.toBool())
        fail(QStringLiteral("no menu command ") + command);
    // A refused command still gets its picture and the next step follows, so one run can report
    // several failures. The picture is named after the navigator's selection, not the step.
    QTimer::singleShot(settleMs, this, [this] {
        if (!delegate_ || !window_)
            return;
        const QString section = delegate_->model().navigator().selectionName();
        QVariant page;
        QMetaObject::invokeMethod(window_, "pageReport", Q_RETURN_ARG(QVariant, page));
        std::fprintf(stderr, "smoke: opened %s: %s\n", qPrintable(section), qPrintable(page.toString()));
        capture(section);
        openNext();
    });
}

void SmokeRun::capture(const QString& name)
{
    const QImage image = window_->grabWindow();
    const QString path = screenshots_.filePath(QStringLiteral("smoke-") + name + QStringLiteral(".png"));
    if (image.isNull() || !image.save(path))
        fail(QStringLiteral("could not save ") + path);
}

} // namespace sorvaline
