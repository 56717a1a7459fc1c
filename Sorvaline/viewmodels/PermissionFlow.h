#pragma once
// The application's one answer to whether a scan may read the folders macOS guards behind Full Disk
// Access: worked out from the probe and the stored decision to go on without it. GUI thread only.
#include "vocabulary/PreferenceStoring.h"

#include <QObject>
#include <QString>

#include <functional>

namespace sorvaline {

class PermissionFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isSkipped READ isSkipped NOTIFY stateChanged)
    Q_PROPERTY(QString restrictionMessage READ restrictionMessage CONSTANT)

public:
    enum class State { unknown, granted, skipped, needsDecision };
    Q_ENUM(State)

    // The probe answers true when protected folders can be read; it is asked afresh on every refresh.
    PermissionFlow(std::function<bool()> probe, PreferenceStoring& preferences, QObject* parent = nullptr);

    State state() const { return state_; }
    bool isSkipped() const { return state_ == State::skipped; }

    // A granted probe wins over a stored skip.
    Q_INVOKABLE void refresh();
    // Stores the decision before the state changes; nothing ever clears it.
    Q_INVOKABLE void skip();

    // The sentence screens show while the state is skipped.
    static QString restrictionMessage();

Q_SIGNALS:
    void stateChanged();

private:
    void setState(State state);

    std::function<bool()> probe_;
    PreferenceStoring& preferences_;
    State state_ = State::unknown;
};

using PermissionState = PermissionFlow::State;

} // namespace sorvaline
