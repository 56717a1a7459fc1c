#pragma once
// Tells a view that lays out a list model's delegates by hand when the model changed in place: its data
// or its order. Anything but an item model (a count, an array) never changes in place.
#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class ItemModelChanges : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit ItemModelChanges(QObject* parent = nullptr);

    QVariant model() const { return model_; }
    void setModel(const QVariant& model);

Q_SIGNALS:
    void modelChanged();
    void changed();

private:
    QVariant model_;
    QPointer<QAbstractItemModel> watched_;
};

} // namespace sorvaline
