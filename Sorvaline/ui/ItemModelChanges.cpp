/*
 * Watches whichever item model the property holds and merges its data changes and row moves into
 * one signal.
 */
#include "ItemModelChanges.h"

namespace sorvaline {

ItemModelChanges::ItemModelChanges(QObject* parent) : QObject(parent) {}

void ItemModelChanges::setModel(const QVariant& model)
{
    if (model == model_)
        return;
    model_ = model;
    // The pointer is null if the old model was destroyed, which also ended its connections.
    if (watched_)
        disconnect(watched_, nullptr, this, nullptr);
    watched_ = qobject_cast<QAbstractItemModel*>(model.value<QObject*>());
    if (watched_) {
        connect(watched_, &QAbstractItemModel::dataChanged, this, &ItemModelChanges::changed);
        connect(watched_, &QAbstractItemModel::rowsMoved, this, &ItemModelChanges::changed);
    }
    Q_EMIT modelChanged();
}

} // namespace sorvaline
