#pragma once
// What a crash report loses before it leaves the machine: file paths in free text and structured
// values become "<path>", account names in frame and image paths become "_", and the user, request
// and server name are cleared. Stateless; safe on any thread.
//
// `home` is the user's real home folder: its literal text is first rewritten as "~", so a home path
// with spaces in it is scrubbed whole. An empty home or "/" rewrites nothing.
#include "services/CrashEvent.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace sorvaline::CrashScrubbing {

QString scrubPaths(const QString& text, const QString& home = {});
QVariant scrubValue(const QVariant& value, const QString& home = {});
QVariantMap scrubPathValues(const QVariantMap& values, const QString& home = {});
CrashException& scrubException(CrashException& exception, const QString& home = {});

// Account names after /Users/ and /home/, and the real home folder, in a frame's or image's path.
QString scrubAccountName(const QString& path, const QString& home = {});

// Changes the event in place and returns it; never drops it.
CrashEvent& scrubEvent(CrashEvent& event, const QString& home = {});

} // namespace sorvaline::CrashScrubbing
