/*
 * Maps symbol names to SVG files through one constant table fixed at compile time. symbolResource
 * searches it for one name and builds a Qt resource path, while symbolTable exposes all the
 * entries for reading.
 */
#include "viewmodels/SymbolTable.h"

#include <array>

namespace sorvaline {

namespace {

// Both strings of an entry must stay Latin-1, because lookup wraps them in QLatin1String. Names
// should be unique, as the first match wins, but files may be shared: sparkles and rodaruzs use
// the same one. The array's size is deduced, so adding a row is enough. Lookup does not depend on
// the order of the rows.
constexpr std::array symbols = {
    SymbolFile{"apps.iphone", "outline/apps.svg"},
    SymbolFile{"archivebox", "outline/archive.svg"},
    SymbolFile{"arrow.clockwise", "outline/rotate-clockwise.svg"},
    SymbolFile{"arrow.down.circle", "outline/circle-arrow-down.svg"},
    SymbolFile{"arrow.triangle.branch", "outline/git-branch.svg"},
    SymbolFile{"arrow.uturn.backward", "outline/arrow-back-up.svg"},
    SymbolFile{"bell.slash", "outline/bell-off.svg"},
    SymbolFile{"bubble.left", "outline/message.svg"},
    SymbolFile{"checkmark", "outline/check.svg"},
    SymbolFile{"checkmark.circle", "outline/circle-check.svg"},
    SymbolFile{"chevron.left.forwardslash.chevron.right", "outline/code.svg"},
    SymbolFile{"chevron.right", "outline/chevron-right.svg"},
    SymbolFile{"circle.fill", "filled/circle.svg"},
    SymbolFile{"clock", "outline/clock.svg"},
    SymbolFile{"clock.arrow.circlepath", "outline/history.svg"},
    SymbolFile{"cpu", "outline/cpu.svg"},
    SymbolFile{"cube.box", "outline/box.svg"},
    SymbolFile{"curlybraces", "outline/braces.svg"},
    SymbolFile{"cursorarrow", "outline/pointer.svg"},
    SymbolFile{"doc", "outline/file.svg"},
    SymbolFile{"doc.text", "outline/file-text.svg"},
    SymbolFile{"envelope", "outline/mail.svg"},
    SymbolFile{"folder", "outline/folder.svg"},
    SymbolFile{"gearshape", "outline/settings.svg"},
    SymbolFile{"globe", "outline/world.svg"},
    SymbolFile{"hammer", "outline/hammer.svg"},
    SymbolFile{"info.circle", "outline/info-circle.svg"},
    SymbolFile{"internaldrive", "outline/server.svg"},
    SymbolFile{"iphone", "outline/device-mobile.svg"},
    SymbolFile{"line.3.horizontal.decrease.circle", "outline/filter.svg"},
    SymbolFile{"list.bullet", "outline/list.svg"},
    SymbolFile{"lock", "outline/lock.svg"},
    SymbolFile{"lock.fill", "filled/lock.svg"},
    SymbolFile{"menubar.dock.rectangle", "outline/layout-bottombar.svg"},
    SymbolFile{"minus.circle", "outline/circle-minus.svg"},
    SymbolFile{"nosign", "outline/ban.svg"},
    SymbolFile{"rodaruzs", "outline/sparkles.svg"},
    SymbolFile{"shippingbox", "outline/package.svg"},
    SymbolFile{"sparkles", "outline/sparkles.svg"},
    SymbolFile{"square.grid.2x2", "outline/layout-grid.svg"},
    SymbolFile{"square.stack.3d.down.right", "outline/stack.svg"},
    SymbolFile{"square.stack.3d.up", "outline/stack-2.svg"},
    SymbolFile{"stop.circle", "outline/circle-square.svg"},
    SymbolFile{"terminal", "outline/terminal-2.svg"},
    SymbolFile{"xmark", "outline/x.svg"},
};

} // namespace

// The span points at static storage, so it stays valid for the whole run and copies nothing.
std::span<const SymbolFile> symbolTable()
{
    return symbols;
}

// Scans the table from the top and needs an exact, case-sensitive match. For lock.fill it returns
// :/sorvaline/symbols/filled/lock.svg. An empty or unknown name gives no value, which lets a
// caller choose a fallback, as SystemDataContent::rowOf does with the folder.
std::optional<QString> symbolResource(const QString& name)
{
    for (const SymbolFile& symbol : symbols) {
        if (name == QLatin1String(symbol.name))
            return QStringLiteral(":/sorvaline/symbols/") + QLatin1String(symbol.file);
    }
    return std::nullopt;
}

} // namespace sorvaline
