/*
 * Writes an alert's route into a map of texts and reads it back, dropping what it does not
 * recognise.
 */
#include "monitor/AlertRoute.h"

namespace sorvaline {

namespace {

const QString sourceKey = QStringLiteral("source");
const QString itemKey = QStringLiteral("item");
const QString screenKey = QStringLiteral("screen");

// A value of another type than QString counts as absent; no conversion is tried.
std::optional<QString> text(const QVariantMap& map, const QString& key)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

QVariantMap AlertRoute::userInfo() const
{
    QVariantMap map;
    if (source)
        map.insert(sourceKey, rawValue(*source));
    if (itemID)
        map.insert(itemKey, *itemID);
    if (screen)
        map.insert(screenKey, rawValue(*screen));
    return map;
}

AlertRoute AlertRoute::fromUserInfo(const QVariantMap& userInfo)
{
    // An unknown screen name falls through to the source instead of emptying the route.
    if (const auto raw = text(userInfo, screenKey))
        if (const auto section = sidebarSectionFromRaw(*raw))
            return {std::nullopt, std::nullopt, section};
    // The item is read only beside a known source; alone it gives an empty route.
    if (const auto raw = text(userInfo, sourceKey))
        if (const auto id = sourceIDFromRaw(*raw))
            return {id, text(userInfo, itemKey), std::nullopt};
    return {};
}

} // namespace sorvaline
