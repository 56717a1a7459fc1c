#pragma once
// Where the command-line helper sits inside the application bundle and where the settings page
// proposes to link it, and the address of the Full Disk Access settings.
#include <QString>
#include <QUrl>

#include <filesystem>

namespace sorvaline {

struct CommandLineTool {
    std::filesystem::path bundleURL;

    // "Contents/Helpers/sorvaline"
    static const QString& helperRelativePath();
    // "/usr/local/bin/sorvaline"
    static const QString& installPath();
    static const QString& installNote();

    std::filesystem::path helperURL() const;
    // The command that links the helper into /usr/local/bin, its path quoted for a POSIX shell.
    static QString linkCommand(const std::filesystem::path& helper);
    QString linkCommand() const { return linkCommand(helperURL()); }

    bool operator==(const CommandLineTool&) const = default;
};

// Puts a text on a pasteboard in place of whatever it held.
class CommandLinePasteboard {
public:
    virtual ~CommandLinePasteboard() = default;
    virtual void setString(const QString& text) = 0;
};

const QUrl& fullDiskAccessSettingsURL();

// Where the installed command-line helper sits: "libexec/sorvaline/sorvaline" under the prefix of
// the running program ("<prefix>/bin/sorvaline").
std::filesystem::path installedHelperPath();

} // namespace sorvaline
