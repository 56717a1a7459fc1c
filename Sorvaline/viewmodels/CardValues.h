#pragma once
// Cards, keys, phases and plans as the QML views read them: plain maps and lists, and back.
#include "viewmodels/CleanCardContent.h"
#include "viewmodels/CardKey.h"
#include "viewmodels/CardPhase.h"
#include "viewmodels/ConfirmKind.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace sorvaline {
class ActionViewModel;
}

namespace sorvaline::CardValues {

QString keyText(const CardKey& key);
std::optional<CardKey> keyFromText(const QString& text);

// {kind, bytes, undoDays (-1 for none)}
QVariantMap plan(const ConfirmKind& kind);
std::optional<ConfirmKind> planFrom(const QVariant& value);

// {kind, plan, done, total, toGo, lines, undoable, message}: what the card's pieces read per phase.
QVariantMap phase(const CardPhase& phase);
// The phase of a card as the action view model holds it; a confirming card's plan also tells whether
// what it removes is only local snapshots, which changes the lines of its back.
QVariantMap livePhase(const CleanCardContent& content, const ActionViewModel* actions);
// The card's backup reminder, or an empty text.
QString reminder(const CardKey& key, const ActionViewModel* actions);
// {key, group, title, bytes, sizeUnknown, status, note, showsTrash, tone, rows, fractions}
QVariantMap content(const CleanCardContent& content);

} // namespace sorvaline::CardValues
