#pragma once
// The overview's freed-space flight: started by a card that has just freed disk space, landed in the
// hero a moment later, cleared after a while; a newer flight replaces one still under way.
#include "viewmodels/FreedFlight.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <optional>

namespace sorvaline {

class FlightTracker : public QObject {
    Q_OBJECT

public:
    struct Timing {
        int flyAfterMs = 600;
        int clearAfterMs = 2000;
    };

    explicit FlightTracker(QObject* parent = nullptr);
    FlightTracker(Timing timing, QObject* parent);

    const std::optional<FlightState>& flight() const { return flight_; }

    // Under Reduce Motion no flight starts; one under way runs out.
    void phasesChanged(const std::map<CardKey, CardPhase>& previous, const std::map<CardKey, CardPhase>& current,
                       bool reduceMotion);

Q_SIGNALS:
    // `landed` tells the view which change to animate.
    void flightChanged();

private:
    void setFlight(std::optional<FlightState> flight);
    void step();

    Timing timing_;
    std::optional<FlightState> flight_;
    QTimer timer_;
};

} // namespace sorvaline
