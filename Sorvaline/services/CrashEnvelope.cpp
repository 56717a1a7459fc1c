/*
 * Parses the line-based spool text into a CrashEvent, serialises such an event as JSON inside a
 * three-part envelope, and separately works out the address to post it to. eventFromSpool() reads
 * plain fields until the "maps" line and memory mappings from there on; the mappings then tell
 * which file a frame address belongs to. eventJson() leaves out absent optional parts, so it also
 * serves events that carry more than a spool record can give. The two parsers report unusable
 * input as nullopt.
 */
#include "services/CrashEnvelope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QUuid>

#include <csignal>

namespace sorvaline::CrashEnvelope {

namespace {

struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;
    QString path;
};

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGILL: return QStringLiteral("SIGILL");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGABRT: return QStringLiteral("SIGABRT");
    case SIGTRAP: return QStringLiteral("SIGTRAP");
    case SIGSYS: return QStringLiteral("SIGSYS");
    // A signal outside the list still gets a usable name: 15 becomes "signal 15".
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

// Addresses travel as text, such as 0xff for 255, because a reader that keeps JSON numbers as
// doubles would round large 64-bit values.
QString hex(std::uint64_t value) { return QStringLiteral("0x") + QString::number(value, 16); }

// "start-end perms offset dev inode path"; only executable mappings of files.
std::optional<Mapping> parseMapping(const QByteArray& line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    // With at least six fields, the five spaces searched for below exist. Anonymous mappings have
    // no path and names like [stack] do not start with a slash, so both are dropped.
    if (fields.size() < 6 || !fields.at(1).contains('x') || !fields.at(5).startsWith('/'))
        return std::nullopt;
    const QList<QByteArray> range = fields.at(0).split('-');
    bool ok1 = false, ok2 = false, ok3 = false;
    Mapping m{range.value(0).toULongLong(&ok1, 16), range.value(1).toULongLong(&ok2, 16),
              fields.at(2).toULongLong(&ok3, 16), QString()};
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    // A path may hold spaces: everything after the inode.
    const QByteArray simplified = line.simplified();
    qsizetype at = 0;
    // Each round moves past one space. In "1000-2000 r-xp 0 08:01 42 /opt/my app/bin" at goes 10,
    // 15, 17, 23, 26, and the path taken from 26 keeps its space.
    for (int i = 0; i < 5; ++i)
        at = simplified.indexOf(' ', at) + 1;
    m.path = QString::fromUtf8(simplified.mid(at));
    return m;
}

void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

QJsonObject stackJson(const CrashStackTrace& trace)
{
    QJsonArray frames;
    for (const CrashFrame& frame : trace.frames) {
        QJsonObject f;
        insertIfPresent(f, QStringLiteral("function"), frame.function);
        insertIfPresent(f, QStringLiteral("filename"), frame.fileName);
        insertIfPresent(f, QStringLiteral("package"), frame.package);
        if (frame.instructionAddress)
            f.insert(QStringLiteral("instruction_addr"), hex(*frame.instructionAddress));
        frames.append(f);
    }
    return {{QStringLiteral("frames"), frames}};
}

} // namespace

std::optional<CrashEvent> eventFromSpool(const QByteArray& record, const QString& release, const QString& environment)
{
    const QList<QByteArray> lines = record.split('\n');
    // The first line has to match in full, so a file of another kind is turned away before any
    // field is read.
    if (lines.isEmpty() || lines.first() != "sorvaline-crash 1")
        return std::nullopt;
    int signal = 0;
    bool terminate = false;
    std::uint64_t address = 0;
    qint64 time = 0;
    std::vector<std::uint64_t> frames;
    std::vector<Mapping> mappings;
    bool inMaps = false;
    for (const QByteArray& line : lines.mid(1)) {
        // After "maps" no line is read as a field again. A bad mapping is skipped, and without an
        // "end" the lines simply run out, so a record cut off here still yields a report.
        if (inMaps) {
            if (line == "end")
                break;
            if (auto m = parseMapping(line))
                mappings.push_back(*m);
            continue;
        }
        // Numbers are cut out by prefix length: "frame 0x7f10" loses its first 8 characters, "0x"
        // included, and the rest is read as base 16. Unknown lines are passed over.
        if (line == "maps")
            inMaps = true;
        else if (line == "terminate")
            terminate = true;
        else if (line.startsWith("signal "))
            signal = line.mid(7).toInt();
        else if (line.startsWith("address "))
            address = line.mid(10).toULongLong(nullptr, 16);
        else if (line.startsWith("time "))
            time = line.mid(5).toLongLong();
        else if (line.startsWith("frame "))
            frames.push_back(line.mid(8).toULongLong(nullptr, 16));
    }
    // A signal that is missing or unreadable stays 0, so it is refused just like a record without
    // frames. A terminate record needs its signal line too.
    if (signal == 0 || frames.empty())
        return std::nullopt;

    CrashEvent event;
    event.eventId = QUuid::createUuid().toString(QUuid::Id128);
    event.release = release;
    event.environment = environment;
    // Without a usable time the timestamp stays invalid, and eventJson() then leaves it out
    // instead of reporting 1970.
    event.timestamp = time > 0 ? QDateTime::fromSecsSinceEpoch(time, Qt::UTC) : QDateTime();

    CrashException exception;
    // terminate outranks the signal in the type and text; the signal number still goes into the
    // mechanism data.
    exception.type = terminate ? QStringLiteral("std::terminate") : signalName(signal);
    exception.value = terminate ? QStringLiteral("terminate called")
                                : QStringLiteral("Fatal signal %1 at %2").arg(signalName(signal), hex(address));
    exception.mechanism = CrashMechanism{QStringLiteral("signalhandler"),
                                         QVariantMap{{QStringLiteral("signal"), signal}}, std::nullopt};
    CrashStackTrace trace;
    // Innermost first as recorded; the report lists the outermost first.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        // Just the address is known here, so the function and file names stay absent. A mapping
        // from 0x1000 to 0x2000 claims 0x1fff but not 0x2000; an address outside them all gets no
        // package.
        CrashFrame frame{std::nullopt, std::nullopt, std::nullopt, *it};
        for (const Mapping& m : mappings)
            if (*it >= m.start && *it < m.end)
                frame.package = m.path;
        trace.frames.push_back(frame);
    }
    exception.stacktrace = trace;
    event.exceptions = std::vector<CrashException>{exception};

    std::vector<CrashDebugImage> images;
    // At file offset 0 the mapping's start is also where the file's first byte sits, which gives
    // the image address. Mappings at other offsets add no image but still name packages above.
    for (const Mapping& m : mappings)
        if (m.offset == 0)
            images.push_back({m.path, m.start, m.end - m.start});
    event.debugImages = images;
    return event;
}

QJsonObject eventJson(const CrashEvent& event)
{
    QJsonObject json{{QStringLiteral("event_id"), event.eventId},
                     {QStringLiteral("platform"), QStringLiteral("native")},
                     {QStringLiteral("level"), QStringLiteral("fatal")},
                     {QStringLiteral("release"), event.release},
                     {QStringLiteral("environment"), event.environment}};
    if (event.timestamp.isValid())
        json.insert(QStringLiteral("timestamp"), event.timestamp.toString(Qt::ISODate));
    // The unformatted text and its params are not written, so a message without formatted yields
    // no key.
    if (event.message && event.message->formatted)
        json.insert(QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), *event.message->formatted}});
    if (event.serverName)
        json.insert(QStringLiteral("server_name"), *event.serverName);
    if (event.user)
        json.insert(QStringLiteral("user"), QJsonObject::fromVariantMap(*event.user));
    if (event.request)
        json.insert(QStringLiteral("request"), QJsonObject::fromVariantMap(*event.request));
    if (event.contexts) {
        QJsonObject contexts;
        for (const auto& [name, values] : *event.contexts)
            contexts.insert(name, QJsonObject::fromVariantMap(values));
        json.insert(QStringLiteral("contexts"), contexts);
    }
    if (event.exceptions) {
        QJsonArray values;
        for (const CrashException& e : *event.exceptions) {
            QJsonObject x{{QStringLiteral("type"), e.type}};
            insertIfPresent(x, QStringLiteral("value"), e.value);
            if (e.mechanism) {
                QJsonObject mechanism{{QStringLiteral("type"), e.mechanism->type},
                                      {QStringLiteral("handled"), false}};
                if (e.mechanism->data)
                    mechanism.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(*e.mechanism->data));
                insertIfPresent(mechanism, QStringLiteral("description"), e.mechanism->description);
                x.insert(QStringLiteral("mechanism"), mechanism);
            }
            if (e.stacktrace)
                x.insert(QStringLiteral("stacktrace"), stackJson(*e.stacktrace));
            values.append(x);
        }
        json.insert(QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), values}});
    }
    if (event.breadcrumbs) {
        QJsonArray values;
        for (const CrashBreadcrumb& b : *event.breadcrumbs) {
            QJsonObject crumb;
            insertIfPresent(crumb, QStringLiteral("message"), b.message);
            if (b.data)
                crumb.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(*b.data));
            values.append(crumb);
        }
        json.insert(QStringLiteral("breadcrumbs"), QJsonObject{{QStringLiteral("values"), values}});
    }
    if (event.extra)
        json.insert(QStringLiteral("extra"), QJsonObject::fromVariantMap(*event.extra));
    if (event.tags) {
        QJsonObject tags;
        for (const auto& [name, value] : *event.tags)
            tags.insert(name, value);
        json.insert(QStringLiteral("tags"), tags);
    }
    if (event.threads) {
        QJsonArray values;
        // A thread without a stack still takes its place as an empty object, so positions in the
        // list match event.threads.
        for (const CrashThread& t : *event.threads)
            values.append(t.stacktrace ? QJsonObject{{QStringLiteral("stacktrace"), stackJson(*t.stacktrace)}}
                                       : QJsonObject{});
        json.insert(QStringLiteral("threads"), QJsonObject{{QStringLiteral("values"), values}});
    }
    if (event.debugImages) {
        QJsonArray images;
        for (const CrashDebugImage& image : *event.debugImages) {
            QJsonObject i{{QStringLiteral("type"), QStringLiteral("elf")},
                          {QStringLiteral("image_addr"), hex(image.imageAddress)},
                          {QStringLiteral("image_size"), qint64(image.imageSize)}};
            insertIfPresent(i, QStringLiteral("code_file"), image.codeFile);
            images.append(i);
        }
        json.insert(QStringLiteral("debug_meta"), QJsonObject{{QStringLiteral("images"), images}});
    }
    return json;
}

QByteArray envelope(const CrashEvent& event, const QDateTime& sentAt)
{
    // The payload is built first because the item line must state its length in bytes, not
    // counting the newline that follows. Compact output keeps each header on one line, which
    // matters as newlines separate the parts.
    const QByteArray payload = QJsonDocument(eventJson(event)).toJson(QJsonDocument::Compact);
    const QJsonObject header{{QStringLiteral("event_id"), event.eventId},
                             {QStringLiteral("sent_at"), sentAt.toUTC().toString(Qt::ISODate)}};
    const QJsonObject item{{QStringLiteral("type"), QStringLiteral("event")},
                           {QStringLiteral("length"), qint64(payload.size())},
                           {QStringLiteral("content_type"), QStringLiteral("application/json")}};
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' +
           QJsonDocument(item).toJson(QJsonDocument::Compact) + '\n' + payload + '\n';
}

std::optional<Destination> destination(const QUrl& dsn)
{
    if (dsn.scheme().toLower() != QLatin1String("https") || dsn.host().isEmpty() || dsn.userName().isEmpty())
        return std::nullopt;
    QString path = dsn.path();
    // Trailing slashes go first, so /base/42/ becomes /base/42: the project is 42 and the path
    // built below is /base/api/42/envelope/. A path of nothing but slashes leaves no project and
    // is refused.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = path.mid(slash + 1);
    if (project.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(dsn.host());
    // port() is -1 when the DSN names none, and setPort(-1) leaves it unset. The key is returned
    // apart from the URL, which carries no user part.
    url.setPort(dsn.port());
    url.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/envelope/"));
    return Destination{url, dsn.userName()};
}

} // namespace sorvaline::CrashEnvelope
