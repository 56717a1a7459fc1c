/*
 * Serves the cleanup rules to a view and moves it from the old list to a new one. setRules first
 * removes the rows that are gone, then updates or inserts the others in order, and resets the
 * model if the lists still differ. Every change of the row count sits between its begin and end
 * calls, as Qt's item models require.
 */
#include "viewmodels/CleanupRuleListModel.h"

#include "vocabulary/CleanupRuleTexts.h"

#include <algorithm>

namespace sorvaline {

int CleanupRuleListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : int(rules_.size());
}

QVariant CleanupRuleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rules_.size()))
        return {};
    const CleanupRule& rule = rules_[std::size_t(index.row())];
    switch (role) {
    case idRole: return rule.id().toString(QUuid::WithoutBraces);
    case sourceNamesRole: return CleanupRuleTexts::sourceNames(rule);
    case summaryRole: return CleanupRuleTexts::summary(rule);
    default: return {};
    }
}

QHash<int, QByteArray> CleanupRuleListModel::roleNames() const
{
    return {{idRole, "ruleID"}, {sourceNamesRole, "sourceNames"}, {summaryRole, "summary"}};
}

void CleanupRuleListModel::setRules(const std::vector<CleanupRule>& rules)
{
    const auto contains = [](const std::vector<CleanupRule>& list, const QUuid& id) {
        return std::ranges::any_of(list, [&](const CleanupRule& rule) { return rule.id() == id; });
    };
    // Runs backwards, so that erasing row i does not shift the rows still to be checked.
    for (int i = int(rules_.size()) - 1; i >= 0; --i) {
        if (contains(rules, rules_[std::size_t(i)].id()))
            continue;
        beginRemoveRows({}, i, i);
        rules_.erase(rules_.begin() + i);
        endRemoveRows();
    }
    // Rows before j already match the new list, so j is a valid place to insert. From A, C to A,
    // B, C: B goes in at 1, then C matches at 2.
    for (std::size_t j = 0; j < rules.size(); ++j) {
        if (j < rules_.size() && rules_[j].id() == rules[j].id()) {
            if (!(rules_[j] == rules[j])) {
                rules_[j] = rules[j];
                Q_EMIT dataChanged(index(int(j)), index(int(j)));
            }
            continue;
        }
        if (contains(rules_, rules[j].id()))
            break; // reordered: not a case the list produces; rebuilt below
        beginInsertRows({}, int(j), int(j));
        rules_.insert(rules_.begin() + std::ptrdiff_t(j), rules[j]);
        endInsertRows();
    }
    // Also catches repeated ids, which the steps above cannot tell apart.
    if (rules_ != rules) {
        beginResetModel();
        rules_ = rules;
        endResetModel();
    }
}

} // namespace sorvaline
