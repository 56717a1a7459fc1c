/*
 * Gives QML looked-up texts and key names, turning its loosely typed values into what the C++ side
 * takes; both calls keep no state.
 */
#include "viewmodels/TextFunctions.h"

#include "vocabulary/AppText.h"

#include <QKeySequence>

#include <cmath>

namespace sorvaline {

QString TextFunctions::text(const QString& key, const QVariantList& arguments) const
{
    std::vector<LocalizationValue::Argument> values;
    for (const QVariant& argument : arguments) {
        switch (argument.typeId()) {
        // QML may send a whole number as a double, so these are rounded, halves away from zero:
        // 2.6 becomes 3, -2.5 becomes -3.
        case QMetaType::Double:
        case QMetaType::Float:
            values.emplace_back(qint64(std::llround(argument.toDouble())));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            values.emplace_back(argument.toLongLong());
            break;
        default:
            values.emplace_back(argument.toString());
            break;
        }
    }
    return AppText::text(key, std::move(values));
}

QString TextFunctions::shortcutText(const QVariant& shortcut) const
{
    QKeySequence sequence;
    // Text is tested first because a QString also counts as convertible to int.
    if (shortcut.typeId() == QMetaType::QString) {
        sequence = QKeySequence(shortcut.toString(), QKeySequence::PortableText);
    } else if (shortcut.canConvert<int>()) {
        // A standard key can have several bindings or none; the first is used, and none leaves the
        // text empty.
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::StandardKey(shortcut.toInt()));
        if (!bindings.isEmpty())
            sequence = bindings.first();
    }
    return sequence.toString(QKeySequence::NativeText);
}

} // namespace sorvaline
