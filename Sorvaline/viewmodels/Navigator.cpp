/*
 * Holds the selected sidebar section and at most one focus request, and signals changes to either.
 * Each navigation goes through select(), which clears the old focus; show() and showAt() then
 * raise the serial and may set a new focus.
 */
#include "viewmodels/Navigator.h"

#include <algorithm>

namespace sorvaline {

Navigator::Navigator(QObject* parent) : QObject(parent) {}

void Navigator::select(std::optional<SidebarSection> section)
{
    const bool changed = selection_ != section;
    selection_ = section;
    // Cleared before selectionChanged goes out, so its listeners do not meet the previous
    // section's focus.
    setFocus(std::nullopt);
    if (changed)
        Q_EMIT selectionChanged();
}

void Navigator::show(std::optional<SourceID> source, std::optional<QString> itemID,
                     std::optional<SidebarSection> section, bool developerMode)
{
    // An explicit section takes no focus, even when an item is given.
    if (section) {
        select(section);
        ++serial_;
        return;
    }
    std::optional<SidebarSection> target;
    if (source) {
        for (const SidebarSection candidate : SidebarSections::contentSections) {
            const auto listed = sources(candidate, developerMode);
            if (std::ranges::find(listed, *source) != listed.end()) {
                target = candidate;
                break;
            }
        }
    }
    // A source that no section lists leads to the overview, and its item is dropped.
    select(target.value_or(SidebarSection::overview));
    ++serial_;
    if (target && itemID)
        setFocus(FocusRequest{*itemID, serial_});
}

void Navigator::showAt(SidebarSection section, const QString& itemID)
{
    select(section);
    ++serial_;
    // The serial has to be raised first: asking for one item twice gives, say, serials 4 and 5,
    // which compare as different requests.
    setFocus(FocusRequest{itemID, serial_});
}

void Navigator::setFocus(std::optional<FocusRequest> focus)
{
    if (focus_ == focus)
        return;
    focus_ = std::move(focus);
    Q_EMIT focusChanged();
}

QString Navigator::selectionName() const { return rawValue(selection_.value_or(SidebarSection::overview)); }

QString Navigator::focusItemID() const { return focus_ ? focus_->itemID : QString(); }

qint64 Navigator::focusSerial() const { return focus_ ? focus_->serial : 0; }

void Navigator::selectNamed(const QString& section)
{
    // An unknown name leaves both section and focus untouched.
    if (const auto parsed = sidebarSectionFromRaw(section))
        select(parsed);
}

} // namespace sorvaline
