/*
 * Plain value types that nest from the event down to single frames: exceptions and threads may
 * each carry a stack trace, which holds the frames. An absent optional differs from a present but
 * empty one: CrashEnvelope::eventJson() leaves out the key for the first and writes an empty list
 * or object for lists and maps of the second kind. The defaulted comparisons go member by member,
 * so a new field takes part in them without further code.
 */
#pragma once
// One crash report as the reporter builds, scrubs and sends it. Every part is optional; values of
// any kind are QVariant (texts, maps with text keys, lists, and anything else).
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace sorvaline {

struct CrashFrame {
    std::optional<QString> function;
    std::optional<QString> fileName;
    // The code image (executable or library) that holds the frame.
    std::optional<QString> package;
    std::optional<std::uint64_t> instructionAddress;

    bool operator==(const CrashFrame&) const = default;
};

// The order of frames carries meaning: eventFromSpool() fills them outermost first, and the JSON
// keeps the order it finds.
struct CrashStackTrace {
    std::vector<CrashFrame> frames;
    bool operator==(const CrashStackTrace&) const = default;
};

struct CrashMechanism {
    QString type;
    std::optional<QVariantMap> data;
    std::optional<QString> description;
    bool operator==(const CrashMechanism&) const = default;
};

struct CrashException {
    QString type;
    std::optional<QString> value;
    std::optional<CrashMechanism> mechanism;
    std::optional<CrashStackTrace> stacktrace;
    bool operator==(const CrashException&) const = default;
};

// Of these three, eventJson() writes formatted alone; the other two stay within the program.
struct CrashMessage {
    std::optional<QString> formatted;
    std::optional<QString> message;
    QStringList params;
    bool operator==(const CrashMessage&) const = default;
};

struct CrashBreadcrumb {
    std::optional<QString> message;
    std::optional<QVariantMap> data;
    bool operator==(const CrashBreadcrumb&) const = default;
};

struct CrashThread {
    std::optional<CrashStackTrace> stacktrace;
    bool operator==(const CrashThread&) const = default;
};

// The image covers imageSize bytes from imageAddress, an address in the crashed process and not a
// file offset.
struct CrashDebugImage {
    std::optional<QString> codeFile;
    std::uint64_t imageAddress = 0;
    std::uint64_t imageSize = 0;
    bool operator==(const CrashDebugImage&) const = default;
};

struct CrashEvent {
    QString eventId;
    QString release;
    QString environment;
    // Not an optional: an invalid QDateTime stands for an unknown time and is left out of the
    // JSON.
    QDateTime timestamp;
    std::optional<CrashMessage> message;
    std::optional<QVariantMap> user;
    std::optional<QVariantMap> request;
    std::optional<QString> serverName;
    std::optional<std::map<QString, QVariantMap>> contexts;
    std::optional<std::vector<CrashException>> exceptions;
    std::optional<std::vector<CrashBreadcrumb>> breadcrumbs;
    std::optional<QVariantMap> extra;
    std::optional<std::map<QString, QString>> tags;
    std::optional<std::vector<CrashThread>> threads;
    std::optional<std::vector<CrashDebugImage>> debugImages;

    bool operator==(const CrashEvent&) const = default;
};

} // namespace sorvaline
