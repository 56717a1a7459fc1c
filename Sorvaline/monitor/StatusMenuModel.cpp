/*
 * Turns the monitoring state into the ordered entries of the tray menu and gives each entry its
 * wording. It touches no widget: the caller walks entries() and asks each one for its title().
 */
#include "monitor/StatusMenuModel.h"

#include "vocabulary/AppText.h"
#include "vocabulary/RelativeDateText.h"

namespace sorvaline {

std::optional<QString> StatusMenuEntry::title() const
{
    // One overload per alternative: adding a kind of entry without a title here fails to compile.
    struct Visitor {
        std::optional<QString> operator()(const Alert& alert) const { return alert.title; }
        std::optional<QString> operator()(const CheckNow&) const { return AppText::text(QStringLiteral("Check Now")); }
        std::optional<QString> operator()(const Separator&) const { return std::nullopt; }
        std::optional<QString> operator()(const OpenWindow&) const
        {
            return AppText::text(QStringLiteral("Open Window"));
        }
        std::optional<QString> operator()(const Quit&) const { return AppText::text(QStringLiteral("Quit")); }
    };
    return std::visit(Visitor{}, value);
}

std::vector<StatusMenuEntry> StatusMenuState::entries() const
{
    std::vector<StatusMenuEntry> result;
    // Takes the first three in the order the state holds them. Five alerts give seven entries, and
    // no alerts give four, beginning with the separator.
    for (std::size_t i = 0; i < alerts.size() && i < 3; ++i)
        result.push_back({StatusMenuEntry::Alert{alerts[i].alert.title, alerts[i].route}});
    result.push_back({StatusMenuEntry::Separator{}});
    result.push_back({StatusMenuEntry::CheckNow{canCheckNow}});
    result.push_back({StatusMenuEntry::OpenWindow{}});
    result.push_back({StatusMenuEntry::Quit{}});
    return result;
}

QString StatusMenuState::lastCheckText(const QDateTime& lastCheck, const QDateTime& now)
{
    return AppText::text(QStringLiteral("Last check: %@"), {relativeDateText(lastCheck, now)});
}

} // namespace sorvaline
