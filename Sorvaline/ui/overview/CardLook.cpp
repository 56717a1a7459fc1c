/*
 * Answers QML's questions about how a card looks by calling the view-model layer and repacking its
 * structs as maps and lists under fixed keys. The keys are the contract with the QML code, where a
 * renamed one would read as undefined. No card state is held here; clockSeconds supplies a time
 * that a caller can pass to particles.
 */
#include "overview/CardLook.h"

#include "viewmodels/CardLines.h"
#include "viewmodels/CardValues.h"
#include "vocabulary/DisplayTexts.h"
#include "viewmodels/CardGridLayout.h"
#include "viewmodels/CardPose.h"
#include "viewmodels/FallingBits.h"

#include <QDateTime>
#include <QTimeZone>

namespace sorvaline {

namespace {

// Builds a phase from its kind alone, with zeros or empty values for the details. A pose that came
// to depend on bytes or progress would therefore see those zeros. An unknown kind, like "idle",
// gives the idle phase.
CardPhase representative(const QString& kind)
{
    if (kind == QLatin1String("confirming"))
        return CardPhase::confirming(ConfirmKind::regular(0));
    if (kind == QLatin1String("cleaning"))
        return CardPhase::cleaning(0, 0);
    if (kind == QLatin1String("finished"))
        return CardPhase::finished(Finish::cleanedBytes(0), false);
    if (kind == QLatin1String("failed"))
        return CardPhase::failed({});
    if (kind == QLatin1String("lifted"))
        return CardPhase::lifted();
    return CardPhase::idle();
}

} // namespace

QVariantMap CardLook::pose(const QString& phaseKind, bool reduceMotion) const
{
    const CardPose pose = CardPose::forPhase(representative(phaseKind), reduceMotion);
    return {
        {QStringLiteral("tiltDegrees"), pose.tiltDegrees},   {QStringLiteral("scale"), pose.scale},
        {QStringLiteral("shadowRadius"), pose.shadowRadius}, {QStringLiteral("lidDegrees"), pose.lidDegrees},
        {QStringLiteral("flipDegrees"), pose.flipDegrees},   {QStringLiteral("showsBack"), pose.showsBack},
        {QStringLiteral("pulses"), pose.pulses},             {QStringLiteral("showsParticles"), pose.showsParticles},
    };
}

int CardLook::columnCount(double width, double spacing) const { return cardColumnCount(width, spacing); }

QVariantList CardLook::particles(double seconds, bool reduceMotion) const
{
    QVariantList list;
    for (const FallingBits::Particle& p : FallingBits::particles(seconds, reduceMotion)) {
        list.append(QVariantMap{{QStringLiteral("index"), p.index},
                                {QStringLiteral("x"), p.offsetX},
                                {QStringLiteral("y"), p.offsetY},
                                {QStringLiteral("spin"), p.spinDegrees},
                                {QStringLiteral("opacity"), p.opacity}});
    }
    return list;
}

double CardLook::clockSeconds() const
{
    // Built once, on the first call. Milliseconds survive as a fraction: 1500 ms after the
    // reference gives 1.5.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return static_cast<double>(reference.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
}

QStringList CardLook::backLines(const QVariant& plan) const
{
    // A value that is no plan gives an empty list, and a missing "onlySnapshots" reads as false.
    const auto kind = CardValues::planFrom(plan);
    if (!kind)
        return {};
    return sorvaline::backLines(*kind, plan.toMap().value(QStringLiteral("onlySnapshots")).toBool());
}

QString CardLook::freedText(double bytes) const
{
    // The cast drops any fraction, so 1536.7 is shown as 1536 bytes would be.
    return QStringLiteral("+") + formatByteCount(static_cast<std::int64_t>(bytes));
}

} // namespace sorvaline
