#pragma once
// The login item as an XDG autostart entry: "<id>.desktop" in the user's autostart folder, which
// desktop sessions start at login. An entry the user hid (Hidden=true, or disabled in GNOME's switch)
// or one that starts another program counts as not registered.
#include "vocabulary/LoginItemControlling.h"

#include <QString>

#include <filesystem>

namespace sorvaline {

class XdgAutostartLoginItem : public LoginItemControlling {
public:
    // `program` is the absolute path of the executable to start.
    XdgAutostartLoginItem(std::filesystem::path autostartFolder, QString entryID, QString name,
                          std::filesystem::path program);
    // For this process: $XDG_CONFIG_HOME/autostart (or ~/.config/autostart), the bundle identifier,
    // the product name and the running executable.
    static XdgAutostartLoginItem forThisApplication();

    std::filesystem::path entryFile() const;

    LoginItemStatus status() const override;
    std::expected<void, QString> registerItem() override;
    std::expected<void, QString> unregisterItem() override;

    // The entry's text: Exec holds the program as one quoted argument.
    QString entryText() const;
    // One argument of an Exec value, quoted and escaped by the desktop-entry rules; none when the
    // argument cannot be carried (a control character such as a line break).
    static std::optional<QString> execArgument(const QString& argument);

private:
    std::filesystem::path folder_;
    QString entryID_;
    QString name_;
    std::filesystem::path program_;
};

} // namespace sorvaline
