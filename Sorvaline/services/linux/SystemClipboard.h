#pragma once
// The desktop clipboard as the command-line section's pasteboard. Needs a QGuiApplication.
#include "vocabulary/CommandLineTool.h"

namespace sorvaline {

class SystemClipboard : public CommandLinePasteboard {
public:
    // Clears the clipboard, then puts the text on it as plain text only.
    void setString(const QString& text) override;
    // Puts the text in the desktop's primary selection, where it has one (X11, some Wayland desktops).
    void setSelectionString(const QString& text);
};

} // namespace sorvaline
