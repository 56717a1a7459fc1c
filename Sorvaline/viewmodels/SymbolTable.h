#pragma once
// The one table from the symbol names the screens use to the bundled SVG files.
#include <QString>

#include <optional>
#include <span>

namespace sorvaline {

struct SymbolFile {
    const char* name;
    const char* file; // relative to the symbols folder
};

std::span<const SymbolFile> symbolTable();
// The resource path of a symbol's SVG, or none for a name the table lacks.
std::optional<QString> symbolResource(const QString& name);

} // namespace sorvaline
