#pragma once
// How safe acting on an item is.
#include <QString>

#include <array>
#include <optional>

namespace sorvaline {

enum class SafetyLevel { green, yellow, locked };

inline constexpr std::array<SafetyLevel, 3> allSafetyLevels = {
    SafetyLevel::green, SafetyLevel::yellow, SafetyLevel::locked};

QString rawValue(SafetyLevel level);
std::optional<SafetyLevel> safetyLevelFromRaw(const QString& raw);

} // namespace sorvaline
