#pragma once
// A pasteboard for tests: holds the last text put on it.
#include "vocabulary/CommandLineTool.h"

#include <QStringList>

namespace sorvaline::testing {

class RecordingPasteboard : public CommandLinePasteboard {
public:
    QStringList written;
    void setString(const QString& text) override { written.append(text); }
};

} // namespace sorvaline::testing
