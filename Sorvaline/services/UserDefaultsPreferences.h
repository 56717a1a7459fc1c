#pragma once
// The preference store over the product's typed settings domain, the same file the core reads its
// scan options from. Nothing is cached: a value written elsewhere is seen by the next read.
#include "platform/SettingsDomain.h"
#include "vocabulary/PreferenceStoring.h"

#include <QJsonValue>

namespace sorvaline {

class UserDefaultsPreferences : public PreferenceStoring {
public:
    // The domain of the running user (SettingsDomain::standardFile()).
    UserDefaultsPreferences();
    explicit UserDefaultsPreferences(SettingsDomain defaults);

    const SettingsDomain& defaults() const { return defaults_; }

    std::optional<bool> boolValue(PreferenceKey key) const override;
    std::optional<std::int64_t> intValue(PreferenceKey key) const override;
    std::optional<QString> stringValue(PreferenceKey key) const override;

    std::expected<void, QString> set(PreferenceKey key, bool value) override;
    std::expected<void, QString> set(PreferenceKey key, std::int64_t value) override;
    std::expected<void, QString> set(PreferenceKey key, const QString& value) override;
    using PreferenceStoring::set;

private:
    QJsonValue stored(PreferenceKey key) const;
    std::expected<void, QString> write(PreferenceKey key, const QJsonValue& value);

    SettingsDomain defaults_;
};

} // namespace sorvaline
