#pragma once
// Cards, keys, phases and plans as the QML views read them: plain maps and lists, and back.
#include "overview/CleanCardContent.h"
#include "viewmodels/CardKey.h"
#include "viewmodels/CardPhase.h"
#include "viewmodels/ConfirmKind.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace sorvaline::CardValues {

QString keyText(const CardKey& key);
std::optional<CardKey> keyFromText(const QString& text);

// {kind, bytes, undoDays (-1 for none)}
QVariantMap plan(const ConfirmKind& kind);
std::optional<ConfirmKind> planFrom(const QVariant& value);

// {kind, plan, done, total, toGo, lines, undoable, message}: what the card's pieces read per phase.
QVariantMap phase(const CardPhase& phase);
// {key, group, title, bytes, sizeUnknown, status, note, showsTrash, tone, rows, fractions}
QVariantMap content(const CleanCardContent& content);

} // namespace sorvaline::CardValues
