#include "SymbolTable.h"

#include <array>

namespace sorvaline {

namespace {

constexpr std::array symbols = {
    SymbolFile{"archivebox", "outline/archive.svg"},
    SymbolFile{"arrow.clockwise", "outline/rotate-clockwise.svg"},
    SymbolFile{"arrow.uturn.backward", "outline/arrow-back-up.svg"},
    SymbolFile{"checkmark.circle", "outline/circle-check.svg"},
    SymbolFile{"circle.fill", "filled/circle.svg"},
    SymbolFile{"clock", "outline/clock.svg"},
    SymbolFile{"clock.arrow.circlepath", "outline/history.svg"},
    SymbolFile{"folder", "outline/folder.svg"},
    SymbolFile{"info.circle", "outline/info-circle.svg"},
    SymbolFile{"internaldrive", "outline/server.svg"},
    SymbolFile{"lock", "outline/lock.svg"},
    SymbolFile{"lock.fill", "filled/lock.svg"},
    SymbolFile{"nosign", "outline/ban.svg"},
};

} // namespace

std::span<const SymbolFile> symbolTable()
{
    return symbols;
}

std::optional<QString> symbolResource(const QString& name)
{
    for (const SymbolFile& symbol : symbols) {
        if (name == QLatin1String(symbol.name))
            return QStringLiteral(":/sorvaline/symbols/") + QLatin1String(symbol.file);
    }
    return std::nullopt;
}

} // namespace sorvaline
