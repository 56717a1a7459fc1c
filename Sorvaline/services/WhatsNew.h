#pragma once
// The release notes compiled into the application, the rule that picks the notes for a version
// range, and the value that raises the sheet.
#include "system/VersionNumber.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorvaline {

struct WhatsNewItem {
    // A name of the bundled symbol set.
    QString symbol;
    // English texts; they are the localization keys, looked up when shown.
    QString title;
    QString body;
    QString englishTitle;

    bool operator==(const WhatsNewItem&) const = default;
};

struct WhatsNewEntry {
    QString version;
    std::vector<WhatsNewItem> items;

    bool operator==(const WhatsNewEntry&) const = default;

    // Every release's notes; built once.
    static const std::vector<WhatsNewEntry>& all();

    // The entry with the greatest version not above the running one and, when a last seen version is
    // given, above it; the first of equal versions wins. Nothing when the running version is no version.
    static std::optional<WhatsNewEntry> newest(const std::optional<VersionNumber>& lastSeen,
                                               const QString& runningVersion,
                                               const std::vector<WhatsNewEntry>& entries);

    // "1.2.0" reads "1.2"; any other text stays as it is.
    static QString displayVersion(const QString& version);
};

struct WhatsNewPresentation {
    enum class Origin { update, menu };

    WhatsNewEntry entry;
    // The recorded version the user came from, as recorded.
    std::optional<QString> updatedFrom;
    bool asksCrashReports = false;
    Origin origin = Origin::update;

    bool operator==(const WhatsNewPresentation&) const = default;

    // A new value for the same entry keeps the sheet up.
    QString id() const { return entry.version; }
};

} // namespace sorvaline
