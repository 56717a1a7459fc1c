/*
 * Turns the two JSON reports into sorted SimDevice and SimRuntime lists. devices and runtimes
 * parse the text with objectOf, then pass each entry to deviceOf or runtimeOf, which check the
 * kind of each field they read; the first bad entry ends the call with an error, so a caller never
 * gets a shortened list. Dates are the exception: a text that parseDate refuses only leaves the
 * date empty. Runtime naming works on the identifier text alone.
 */
#include "sources/SimctlParser.h"

#include "model/FileURL.h"
#include "model/JsonDecoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

const QString runtimePrefix = u"com.apple.CoreSimulator.SimRuntime."_s;

// Absent and null are "none"; any other kind than a string fails the report.
std::expected<std::optional<QString>, SimctlError> optionalText(const QJsonObject& object, const QString& key)
{
    // The result has two layers: the outer one says whether the field was acceptable, the inner
    // one whether it was there. Callers therefore test `*field` for presence and read `**field`
    // for the text.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>{};
    if (!value.isString())
        return std::unexpected(SimctlError::unreadable);
    return std::optional<QString>{value.toString()};
}

std::expected<QString, SimctlError> requiredText(const QJsonObject& object, const QString& key)
{
    // Here an absent or null field fails too, while an empty string passes.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::unexpected(SimctlError::unreadable);
    return value.toString();
}

std::optional<QJsonObject> objectOf(const QString& report)
{
    QJsonParseError error{};
    // Valid JSON with an array at the top is refused just like broken JSON, since both callers
    // look up values in an object.
    const QJsonDocument document = QJsonDocument::fromJson(report.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// `runtime` is the key of the group the device was listed under, as the entry's own fields are not
// asked for it. Fields that are not read here cannot fail the report.
std::expected<SimDevice, SimctlError> deviceOf(const QJsonValue& value, const QString& runtime)
{
    if (!value.isObject())
        return std::unexpected(SimctlError::unreadable);
    const QJsonObject object = value.toObject();
    const auto udid = requiredText(object, u"udid"_s);
    const auto name = requiredText(object, u"name"_s);
    const auto state = requiredText(object, u"state"_s);
    const auto dataPath = optionalText(object, u"dataPath"_s);
    const auto lastUsed = optionalText(object, u"lastUsedAt"_s);
    const auto lastBooted = optionalText(object, u"lastBootedAt"_s);
    if (!udid || !name || !state || !dataPath || !lastUsed || !lastBooted)
        return std::unexpected(SimctlError::unreadable);
    SimDevice device{*udid, *name, runtime, *state, *dataPath, std::nullopt};
    // An unreadable "lastUsedAt" does not fall back: the report's newer field said something else.
    if (*lastUsed)
        device.lastBootedAt = SimctlParser::parseDate(**lastUsed);
    else if (*lastBooted)
        device.lastBootedAt = SimctlParser::parseDate(**lastBooted);
    return device;
}

std::expected<SimRuntime, SimctlError> runtimeOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(SimctlError::unreadable);
    const QJsonObject object = value.toObject();
    const auto identifier = requiredText(object, u"identifier"_s);
    const auto runtimeIdentifier = requiredText(object, u"runtimeIdentifier"_s);
    const auto version = requiredText(object, u"version"_s);
    const auto lastUsed = optionalText(object, u"lastUsedAt"_s);
    const auto path = optionalText(object, u"path"_s);
    if (!identifier || !runtimeIdentifier || !version || !lastUsed || !path)
        return std::unexpected(SimctlError::unreadable);
    // A relative path would be read against the process's own folder, and the system would end one at a
    // NUL: either way another folder than the report means.
    if (*path && !absolutePathFromText(**path))
        return std::unexpected(SimctlError::unreadable);

    const auto size = json::nonNegativeInteger(object.value(u"sizeBytes"_s));
    if (!size)
        return std::unexpected(SimctlError::unreadable);
    // Absent or null is accepted and becomes false below, so a runtime counts as deletable only
    // when the report says so outright. A text such as "true" fails the report instead of being
    // read as a guess.
    const QJsonValue deletable = object.value(u"deletable"_s);
    if (!deletable.isUndefined() && !deletable.isNull() && !deletable.isBool())
        return std::unexpected(SimctlError::unreadable);

    SimRuntime runtime;
    runtime.identifier = *identifier;
    runtime.runtimeIdentifier = *runtimeIdentifier;
    runtime.version = *version;
    runtime.sizeBytes = *size;
    runtime.deletable = deletable.toBool(false);
    // An absent date and an unreadable one both end up as none; neither fails the entry.
    runtime.lastUsedAt = *lastUsed ? SimctlParser::parseDate(**lastUsed) : std::nullopt;
    runtime.path = *path;
    return runtime;
}

} // namespace

QString SimRuntime::platform() const
{
    return SimctlParser::platformName(runtimeIdentifier);
}

namespace SimctlParser {

// A "devices" object without groups, or with empty ones, gives an empty list and not an error.
// SimulatorSource relies on the difference: an empty list means no runtime is in use, an error
// means nobody knows.
std::expected<std::vector<SimDevice>, SimctlError> devices(const QString& report)
{
    const auto top = objectOf(report);
    if (!top || !top->value(u"devices"_s).isObject())
        return std::unexpected(SimctlError::unreadable);
    const QJsonObject groups = top->value(u"devices"_s).toObject();
    std::vector<SimDevice> out;
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        if (!group.value().isArray())
            return std::unexpected(SimctlError::unreadable);
        for (const QJsonValue& element : group.value().toArray()) {
            auto device = deviceOf(element, group.key());
            if (!device)
                return std::unexpected(device.error());
            out.push_back(std::move(*device));
        }
    }
    // Gives an order that doesn't depend on the grouping by runtime; entries with equal udids stay
    // in the order they were read.
    std::stable_sort(out.begin(), out.end(), [](const SimDevice& a, const SimDevice& b) { return a.udid < b.udid; });
    return out;
}

std::expected<std::vector<SimRuntime>, SimctlError> runtimes(const QString& report)
{
    const auto top = objectOf(report);
    if (!top)
        return std::unexpected(SimctlError::unreadable);
    std::vector<SimRuntime> out;
    // Iterating a QJsonObject yields its values, so each one must be a complete runtime entry in
    // itself.
    for (const QJsonValue& value : *top) {
        auto runtime = runtimeOf(value);
        if (!runtime)
            return std::unexpected(runtime.error());
        out.push_back(std::move(*runtime));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const SimRuntime& a, const SimRuntime& b) { return a.identifier < b.identifier; });
    return out;
}

std::optional<QDateTime> parseDate(const QString& text)
{
    // The two shapes the tool writes: seconds, or seconds with a fraction; a zone designator always.
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(
        u"\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})"_s));
    static const QRegularExpression fractional(QRegularExpression::anchoredPattern(
        u"\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d+(Z|[+-]\\d{2}:?\\d{2})"_s));
    // The patterns check the shape alone and must match the whole text: "2024-05-01T10:00:00Z" and
    // "2024-05-01T10:00:00.25+02:00" pass, the same without a zone does not. A month of 13 fits
    // the shape too and is left to dateFromIsoString.
    if (!whole.match(text).hasMatch() && !fractional.match(text).hasMatch())
        return std::nullopt;
    return dateFromIsoString(text);
}

QString runtimeName(const QString& identifier)
{
    if (!identifier.startsWith(runtimePrefix))
        return identifier;
    // After the prefix, "iOS-17-0" splits into "iOS", "17" and "0"; the first piece stays apart
    // and the rest are joined with dots. With fewer than two pieces there is no version to show,
    // so the full identifier is returned.
    const QStringList pieces = identifier.mid(runtimePrefix.size()).split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return identifier;
    return pieces.first() + u' ' + pieces.mid(1).join(u'.');
}

// Takes the first word of the readable name: "iOS 17.0" gives "iOS". A name without spaces comes
// back whole, and a text that is empty or all spaces comes back unchanged.
QString platformName(const QString& identifier)
{
    const QStringList pieces = runtimeName(identifier).split(u' ', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? identifier : pieces.first();
}

} // namespace SimctlParser

} // namespace sorvaline
