/*
 * Translates between QML's loosely typed values and the typed bucket code. A scan result goes
 * through barParts, whose list can be handed to barLayout to get segments; both leave the
 * arithmetic to BucketBarLayout. The remaining methods parse a part's key and look up its words or
 * colours. Nothing is kept between calls, and a key that doesn't parse gives an empty value
 * instead of an error.
 */
#include "BucketFunctions.h"

#include "BucketBarLayout.h"
#include "viewmodels/BucketSplit.h"
#include "TagColours.h"
#include "texts/Copy.h"

#include "vocabulary/AppText.h"

namespace sorvaline {

namespace {

std::int64_t bytesOf(const QVariant& value)
{
    // Text that isn't a number converts to 0 as well, so a malformed count acts like an empty
    // part.
    return value.isValid() ? value.toLongLong() : 0;
}

QColor rgb(std::uint32_t value)
{
    // The low 24 bits hold red, green and blue, so 0x3366CC gives 0x33, 0x66 and 0xCC; the mask
    // fills the alpha byte as opaque.
    return QColor::fromRgb(QRgb(0xFF000000u | value));
}

} // namespace

QVariantList BucketFunctions::barParts(const QVariant& result) const
{
    const QVariantMap map = result.toMap();
    const QVariantMap bucketBytes = map.value(QStringLiteral("buckets")).toMap();
    std::map<Bucket, std::int64_t> buckets;
    for (auto it = bucketBytes.begin(); it != bucketBytes.end(); ++it) {
        // Names that are no bucket are skipped here, and buckets the result lacks are filled in as
        // 0 by bucketBarParts.
        if (const std::optional<Bucket> bucket = bucketFromRaw(it.key()))
            buckets[*bucket] = bytesOf(it.value());
    }
    QVariantList parts;
    for (const BucketBarEntry& entry : bucketBarParts(buckets, bytesOf(map.value(QStringLiteral("quarantine"))))) {
        // The cast to qint64 picks a type QVariant has a constructor for, since int64_t may be
        // long.
        parts.append(QVariantMap{{QStringLiteral("part"), entry.part.key()},
                                 {QStringLiteral("bytes"), qint64(entry.bytes)}});
    }
    return parts;
}

QVariantList BucketFunctions::barLayout(const QVariantList& parts, double width, double gap) const
{
    std::vector<BucketBarEntry> entries;
    for (const QVariant& value : parts) {
        const QVariantMap part = value.toMap();
        // An entry with an unknown part is dropped before the layout, so its bytes don't shrink
        // the others' share.
        if (const std::optional<BucketBarPart> key = BucketBarPart::fromKey(part.value(QStringLiteral("part")).toString()))
            entries.push_back({*key, bytesOf(part.value(QStringLiteral("bytes")))});
    }
    QVariantList segments;
    for (const BucketBarLayout::Segment& segment : BucketBarLayout::make(entries, width, gap).segments) {
        segments.append(QVariantMap{{QStringLiteral("part"), segment.part.key()},
                                    {QStringLiteral("width"), segment.width},
                                    {QStringLiteral("leading"), segment.leading}});
    }
    return segments;
}

QString BucketFunctions::partTitle(const QString& part) const
{
    const std::optional<BucketBarPart> key = BucketBarPart::fromKey(part);
    if (!key)
        return {};
    // Must come before the last return, because the quarantine has no bucket to dereference.
    if (key->isQuarantine())
        return AppText::text(QStringLiteral("Quarantine"));
    return Copy::bucketTitle(*key->bucket);
}

QString BucketFunctions::partDetail(const QString& part) const
{
    const std::optional<BucketBarPart> key = BucketBarPart::fromKey(part);
    // The quarantine and an unknown key both give an empty string.
    return key && key->bucket ? Copy::bucketDetail(*key->bucket) : QString();
}

QString BucketFunctions::splitPartTitle(const QString& part) const
{
    const std::optional<SplitPart> split = splitPartFromRaw(part);
    // The namespace is spelled out because the bare name would find this method, not the free
    // function it wraps.
    return split ? sorvaline::splitPartTitle(*split) : QString();
}

QColor BucketFunctions::splitPartColour(const QString& part) const
{
    const std::optional<SplitPart> split = splitPartFromRaw(part);
    // An unknown part gives an invalid colour, which callers can tell from black.
    return split ? rgb(sorvaline::splitPartColour(*split)) : QColor();
}

QVariantMap BucketFunctions::tagTextColours(const QString& part) const
{
    const std::optional<SplitPart> split = splitPartFromRaw(part);
    if (!split)
        return {};
    // Both text colours derive from the same part colour that splitPartColour returns, so tag and
    // text stay matched.
    const TagTextColours colours = sorvaline::tagTextColours(sorvaline::splitPartColour(*split));
    return {{QStringLiteral("dark"), rgb(colours.dark)}, {QStringLiteral("light"), rgb(colours.light)}};
}

} // namespace sorvaline
