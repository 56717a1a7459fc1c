/*
 * Maps symbol names to bundled SVG resources through one compile-time table. symbolTable exposes
 * the rows and symbolResource turns a name into a resource path; both read the same array, so a
 * new row shows up in both.
 */
#include "SymbolTable.h"

#include <array>

namespace sorvaline {

namespace {

constexpr std::array symbols = {
    SymbolFile{"arrow.clockwise", "outline/rotate-clockwise.svg"},
    SymbolFile{"arrow.down.circle", "outline/circle-arrow-down.svg"},
    SymbolFile{"arrow.uturn.backward", "outline/arrow-back-up.svg"},
    SymbolFile{"checkmark", "outline/check.svg"},
    SymbolFile{"checkmark.circle", "outline/circle-check.svg"},
    SymbolFile{"clock.arrow.circlepath", "outline/history.svg"},
    SymbolFile{"doc", "outline/file.svg"},
    SymbolFile{"envelope", "outline/mail.svg"},
    SymbolFile{"gearshape", "outline/settings.svg"},
    SymbolFile{"globe", "outline/world.svg"},
    SymbolFile{"info.circle", "outline/info-circle.svg"},
    SymbolFile{"list.bullet", "outline/list.svg"},
    SymbolFile{"lock", "outline/lock.svg"},
    SymbolFile{"lock.fill", "filled/lock.svg"},
    SymbolFile{"menubar.dock.rectangle", "outline/layout-bottombar.svg"},
    SymbolFile{"nosign", "outline/ban.svg"},
    SymbolFile{"square.grid.2x2", "outline/layout-grid.svg"},
    SymbolFile{"xmark", "outline/x.svg"},
};

} // namespace

// The span points into the constant array, which lives as long as the program.
std::span<const SymbolFile> symbolTable()
{
    return symbols;
}

std::optional<QString> symbolResource(const QString& name)
{
    // Names must match exactly, case included: "lock.fill" gives
    // ":/sorvaline/symbols/filled/lock.svg", while "Lock" ends in nullopt.
    for (const SymbolFile& symbol : symbols) {
        if (name == QLatin1String(symbol.name))
            return QStringLiteral(":/sorvaline/symbols/") + QLatin1String(symbol.file);
    }
    return std::nullopt;
}

} // namespace sorvaline
