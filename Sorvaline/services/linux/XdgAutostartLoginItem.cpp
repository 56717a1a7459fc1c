/*
 * Turns start-at-login on and off by writing or deleting one desktop entry, and reads the state
 * back from that file, not from memory. The path goes into Exec through two layers of escaping,
 * and status() undoes both before comparing it with this program, so execArgument() and
 * execProgram() must stay exact inverses. If they drift apart, an entry just written reads back as
 * not registered.
 */
#include "services/linux/XdgAutostartLoginItem.h"

#include "model/ProductIdentity.h"
#include "files/AtomicFileWrite.h"
#include "files/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdlib>
#include <system_error>

namespace sorvaline {

namespace {

constexpr std::size_t maxEntryBytes = 64 * 1024;

// The value of `key` in the [Desktop Entry] group, as written (escapes untouched).
std::optional<QString> entryValue(const QString& text, const QString& key)
{
    // Lines before the first group header and in other groups are passed over; the first match in
    // the main group wins.
    bool inMainGroup = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Refuses lines without "=" and lines with an empty key. Blanks around "=" are dropped, so
        // "Hidden = true" gives "true".
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

// The program an Exec value starts: its first argument, with the file's string escapes and the
// quoting rules undone; none when the value is empty or its quoting is broken.
std::optional<QString> execProgram(const QString& exec)
{
    // First the string escapes go, then the quoting: \\$ in the file becomes \$ here and $ in the
    // loop below. A lone backslash at the end is kept.
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            value += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t')
                   : next == u'r' ? QChar(u'\r') : next;
        } else {
            value += exec[i];
        }
    }
    QString program;
    if (value.startsWith(u'"')) {
        qsizetype i = 1;
        for (; i < value.size() && value[i] != u'"'; ++i) {
            if (value[i] == u'\\' && i + 1 < value.size())
                ++i;
            program += value[i];
        }
        // The loop ran off the end without meeting a closing quote. Arguments after a closing
        // quote are ignored.
        if (i >= value.size())
            return std::nullopt;
    } else {
        program = value.section(u' ', 0, 0);
    }
    // Reverses the doubling done by execArgument(), so "100%%" gives "100%".
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (program.isEmpty())
        return std::nullopt;
    return program;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path autostartFolder, QString entryID, QString name,
                                             std::filesystem::path program)
    : folder_(std::move(autostartFolder)), entryID_(std::move(entryID)), name_(std::move(name)),
      program_(std::move(program))
{
}

XdgAutostartLoginItem XdgAutostartLoginItem::forThisApplication()
{
    std::filesystem::path config;
    // An empty or relative value is ignored and ~/.config is used.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;
    else
        config = std::filesystem::path(QDir::homePath().toStdString()) / ".config";
    // applicationFilePath() needs the QCoreApplication to exist already.
    return XdgAutostartLoginItem(config / "autostart", ProductIdentity::bundleIdentifier, ProductIdentity::appName,
                                 QCoreApplication::applicationFilePath().toStdString());
}

std::filesystem::path XdgAutostartLoginItem::entryFile() const
{
    return folder_ / (entryID_.toStdString() + ".desktop");
}

std::optional<QString> XdgAutostartLoginItem::execArgument(const QString& argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 8);
    for (const QChar c : argument) {
        // A line break would end the Exec line and let the rest of the path be read as another
        // key.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        switch (c.unicode()) {
        // Inside double quotes these four are escaped with a backslash; the backslash of that escape
        // is itself escaped once more by the string rules of the file.
        case '"': quoted += QStringLiteral("\\\\\""); break;
        case '`': quoted += QStringLiteral("\\\\`"); break;
        case '$': quoted += QStringLiteral("\\\\$"); break;
        // One backslash becomes four: the string rules halve them to two, the quoting rules to
        // one.
        case '\\': quoted += QStringLiteral("\\\\\\\\"); break;
        // A percent sign would start a field code.
        case '%': quoted += QStringLiteral("%%"); break;
        default: quoted += c;
        }
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString XdgAutostartLoginItem::entryText() const
{
    // registerItem() checks the path first, so it does not write the empty Exec that the fallback
    // would give.
    const auto exec = execArgument(QString::fromStdString(program_.string()));
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + name_ + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + exec.value_or(QString()) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text;
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    const auto bytes = readRegularFile(entryFile(), maxEntryBytes);
    // A failed read and a read without content both count as not registered.
    if (!bytes || !*bytes)
        return LoginItemStatus::notRegistered;
    const QString text = QString::fromUtf8(**bytes);
    // A missing key gives no value, which differs from "true", so an entry without Hidden passes.
    if (entryValue(text, QStringLiteral("Hidden")) == QStringLiteral("true"))
        return LoginItemStatus::notRegistered;
    if (entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false"))
        return LoginItemStatus::notRegistered;
    // An entry of ours that starts something else does not start this application.
    const auto exec = entryValue(text, QStringLiteral("Exec"));
    // Broken quoting gives no program and so never matches. An entry naming an earlier location of
    // the executable does not match either.
    if (!exec || execProgram(*exec) != QString::fromStdString(program_.string()))
        return LoginItemStatus::notRegistered;
    return LoginItemStatus::enabled;
}

std::expected<void, QString> XdgAutostartLoginItem::registerItem()
{
    // A relative path would depend on the folder the session starts programs from.
    if (!program_.is_absolute())
        return std::unexpected(QStringLiteral("The program path is not absolute."));
    if (!execArgument(QString::fromStdString(program_.string())))
        return std::unexpected(QStringLiteral("The program path holds a control character and cannot be started at login."));
    // The new text has neither Hidden nor the GNOME switch, so registering again also enables an
    // entry the user had hidden.
    if (const auto written = writeFileAtomically(entryText().toUtf8(), entryFile()); !written)
        return std::unexpected(QString::fromStdString(written.error().describe()));
    return {};
}

std::expected<void, QString> XdgAutostartLoginItem::unregisterItem()
{
    std::error_code ec;
    // Removing a file that does not exist sets no error, so unregistering twice succeeds.
    std::filesystem::remove(entryFile(), ec);
    if (ec)
        return std::unexpected(QString::fromStdString(ec.message()));
    return {};
}

} // namespace sorvaline
