#pragma once
// The press behind a hold-to-confirm button: a press held for the whole fill time confirms once; an
// earlier release runs the bar back to empty. The clock can be replaced, so tests step time by hand.
#include "viewmodels/HoldProgress.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace sorvaline {

class HoldToConfirm : public QObject {
    Q_OBJECT
    Q_PROPERTY(double fraction READ fraction NOTIFY fractionChanged)
    Q_PROPERTY(bool idle READ isIdle NOTIFY progressChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    using Clock = std::function<double()>;

    explicit HoldToConfirm(QObject* parent = nullptr);

    // Seconds on a monotonic clock.
    void setClock(Clock clock);

    const HoldProgress& progress() const { return progress_; }
    bool isIdle() const { return progress_.isIdle(); }
    double fraction() const { return fraction_; }
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    // Starts from an empty bar, whatever was happening.
    Q_INVOKABLE void press();
    // The pointer let go or moved too far away.
    Q_INVOKABLE void release();
    // The assistive shortcut: confirms at once, with no hold.
    Q_INVOKABLE void confirmNow();
    // Stops waiting without confirming, as when the button leaves the screen.
    Q_INVOKABLE void abandon();

    // The wait's wake-up: confirms a full hold, settles a finished rewind, or waits again.
    void wake();
    // Milliseconds until the next wake; -1 when nothing waits.
    int pendingWaitMs() const { return wait_.isActive() ? wait_.interval() : -1; }

Q_SIGNALS:
    void confirmed();
    void fractionChanged();
    void progressChanged();
    void reduceMotionChanged();

private:
    void setProgress(HoldProgress progress);
    void refreshFraction();

    Clock clock_;
    HoldProgress progress_;
    bool reduceMotion_ = false;
    double fraction_ = 0;
    QTimer wait_;
    QTimer frames_;
};

} // namespace sorvaline
