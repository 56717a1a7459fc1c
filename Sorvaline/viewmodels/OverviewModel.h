#pragma once
// What the overview page reads from the scan and action view models: the hero's figures, the cards
// with their phases, and the freed-space flight; and the card actions it hands back to them.
#include "viewmodels/OverviewCardsModel.h"
#include "vocabulary/SidebarSection.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

// moc cannot parse the coroutine headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/FlightTracker.h"
#include "viewmodels/ScanViewModel.h"
#include <map>
#endif

namespace sorvaline {

class OverviewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* scan READ scanObject WRITE setScan NOTIFY scanChanged)
    Q_PROPERTY(QObject* actions READ actionsObject WRITE setActions NOTIFY actionsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(sorvaline::OverviewCardsModel* cards READ cards CONSTANT)
    // The section the quarantine box opens, numbered as the cards number their Details sections.
    Q_PROPERTY(int quarantineSection READ quarantineSection CONSTANT)

    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY reportChanged)
    // Changes only when a new report has finished: the page reloads the quarantine on it.
    Q_PROPERTY(QStringList footnoteLines READ footnoteLines NOTIFY reportChanged)

    Q_PROPERTY(bool hasResult READ hasResult NOTIFY figuresChanged)
    Q_PROPERTY(double systemData READ systemData NOTIFY figuresChanged)
    Q_PROPERTY(bool hasFree READ hasFree NOTIFY figuresChanged)
    Q_PROPERTY(double free READ free NOTIFY figuresChanged)
    Q_PROPERTY(bool isMeasuring READ isMeasuring NOTIFY figuresChanged)
    Q_PROPERTY(double freedNow READ freedNow NOTIFY figuresChanged)
    // {buckets, quarantine}, as the bucket bar and legend read it.
    Q_PROPERTY(QVariantMap accounting READ accounting NOTIFY figuresChanged)

    Q_PROPERTY(bool hasFlight READ hasFlight NOTIFY flightChanged)
    Q_PROPERTY(QString flightKey READ flightKey NOTIFY flightChanged)
    Q_PROPERTY(double flightBytes READ flightBytes NOTIFY flightChanged)
    Q_PROPERTY(bool flightLanded READ flightLanded NOTIFY flightChanged)

public:
    explicit OverviewModel(QObject* parent = nullptr);
    OverviewModel(FlightTracker::Timing timing, QObject* parent);

    QObject* scanObject() const { return scan_; }
    QObject* actionsObject() const { return actions_; }
    // Anything but the application's view models counts as none.
    void setScan(QObject* scan);
    void setActions(QObject* actions);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    OverviewCardsModel* cards() { return &cards_; }
    static int quarantineSection() { return int(SidebarSection::quarantine); }

    bool hasReport() const;
    bool isScanning() const;
    QStringList footnoteLines() const;

    bool hasResult() const;
    double systemData() const;
    bool hasFree() const;
    double free() const;
    bool isMeasuring() const;
    double freedNow() const;
    QVariantMap accounting() const;

    bool hasFlight() const { return tracker_.flight().has_value(); }
    QString flightKey() const;
    double flightBytes() const;
    bool flightLanded() const { return hasFlight() && tracker_.flight()->landed; }

    // The card handlers; a key that names no card does nothing.
    Q_INVOKABLE void trash(const QString& key);
    Q_INVOKABLE void confirm(const QString& key, const QVariant& plan);
    Q_INVOKABLE void cancel(const QString& key);
    Q_INVOKABLE void undo(const QString& key);

Q_SIGNALS:
    void scanChanged();
    void actionsChanged();
    void reduceMotionChanged();
    void reportChanged();
    void figuresChanged();
    void flightChanged();

private:
    void connectScan();
    void connectActions();
    void rebuildCards();
    void phasesChanged();

    QPointer<ScanViewModel> scan_;
    QPointer<ActionViewModel> actions_;
    bool reduceMotion_ = false;
    OverviewCardsModel cards_;
    FlightTracker tracker_;
    std::map<CardKey, CardPhase> lastPhases_;
    std::vector<QMetaObject::Connection> scanLinks_;
    std::vector<QMetaObject::Connection> actionLinks_;
};

} // namespace sorvaline
