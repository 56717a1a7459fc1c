#pragma once
// The cleanup rules as the settings page lists them, diffed by id so that rows that stay keep their
// place and only added or removed rows move.
#include "rules/CleanupRule.h"

#include <QAbstractListModel>

#include <vector>

namespace sorvaline {

class CleanupRuleListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1, sourceNamesRole, summaryRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRules(const std::vector<CleanupRule>& rules);

private:
    std::vector<CleanupRule> rules_;
};

} // namespace sorvaline
