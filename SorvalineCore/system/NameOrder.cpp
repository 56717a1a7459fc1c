/*
 * Orders names by a key computed once per name, compared bytewise, which for UTF-8 is code point
 * order.
 */
#include "system/NameOrder.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace sorvaline {

std::string nameSortKey(const std::string& name)
{
    const QString text = QString::fromUtf8(name);
    // Invalid bytes decode to replacement characters, so the round trip differs and the raw bytes
    // serve as key.
    if (text.toUtf8().toStdString() != name)
        return name;
    return text.normalized(QString::NormalizationForm_C).toUtf8().toStdString();
}

void sortNames(std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // The name is moved only inside emplace_back, after its key was computed.
    for (auto& name : names)
        keyed.emplace_back(nameSortKey(name), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    names.clear();
    for (auto& entry : keyed)
        names.push_back(std::move(entry.second));
}

} // namespace sorvaline
