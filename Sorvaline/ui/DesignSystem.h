#pragma once
// Readies an engine for the Sorvaline QML module: its import path, the symbol images and the font.
class QQmlEngine;

namespace sorvaline {

// The family whose default figures are all one width, so changing counts keep their place.
inline constexpr const char* designFontFamily = "Roboto";
inline constexpr const char* designMonoFontFamily = "DejaVu Sans Mono";

void installDesignSystem(QQmlEngine& engine);

} // namespace sorvaline
