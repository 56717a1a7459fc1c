/*
 * Checks that ItemModelChanges turns edits in a Qt item model into its own changed signal, and
 * only for the model it watches now. Each test hands a model over through setModel as a QVariant,
 * edits it and counts signals with a QSignalSpy. A spy counts only from its construction, so where
 * it is made decides which signals it can see.
 */
#include "ItemModelChanges.h"

#include <QSignalSpy>
#include <QStringListModel>

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

// The QObject* parameter makes the variant hold a plain QObject pointer, whatever the model's own
// class is.
QVariant modelValue(QObject* model)
{
    return QVariant::fromValue(model);
}

TEST(ItemModelChanges, AnEditOrAMoveInTheModelIsAChange)
{
    QStringListModel model({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ItemModelChanges changes;
    changes.setModel(modelValue(&model));
    QSignalSpy changed(&changes, &ItemModelChanges::changed);

    model.setData(model.index(1), QStringLiteral("B"));
    EXPECT_EQ(changed.count(), 1);
    // The destination row is counted before the move, so 3 is the end: a, B, c becomes B, c, a.
    model.moveRows({}, 0, 1, {}, 3);
    EXPECT_EQ(changed.count(), 2);
}

TEST(ItemModelChanges, OnlyTheModelNowWatchedCounts)
{
    QStringListModel first({QStringLiteral("a")});
    QStringListModel second({QStringLiteral("b")});
    ItemModelChanges changes;
    QSignalSpy modelChanged(&changes, &ItemModelChanges::modelChanged);
    changes.setModel(modelValue(&first));
    changes.setModel(modelValue(&second));
    // Setting the same model again is no change, so three calls give two modelChanged signals.
    changes.setModel(modelValue(&second));
    EXPECT_EQ(modelChanged.count(), 2);
    QSignalSpy changed(&changes, &ItemModelChanges::changed);

    first.setData(first.index(0), QStringLiteral("A"));
    EXPECT_EQ(changed.count(), 0);
    second.setData(second.index(0), QStringLiteral("B"));
    EXPECT_EQ(changed.count(), 1);
}

// A count or an array is a model a view can show but not one that changes in place.
TEST(ItemModelChanges, ValuesThatAreNoItemModelNeverChange)
{
    QStringListModel earlier({QStringLiteral("a")});
    QObject plain;
    int edits = 0;
    for (const QVariant& value : {QVariant(3), QVariant(QVariantList{1, 2}), modelValue(&plain), QVariant()}) {
        ItemModelChanges changes;
        changes.setModel(modelValue(&earlier));
        changes.setModel(value);
        QSignalSpy changed(&changes, &ItemModelChanges::changed);
        // This second spy proves that the edit did send dataChanged, so a zero count on changed
        // means the old model was let go. The text differs on each pass, which keeps every edit a
        // real one.
        QSignalSpy edited(&earlier, &QAbstractItemModel::dataChanged);
        earlier.setData(earlier.index(0), QString::number(++edits));
        EXPECT_EQ(edited.count(), 1);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(changes.model(), value);
    }
}

} // namespace
} // namespace sorvaline
