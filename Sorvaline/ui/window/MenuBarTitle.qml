import QtQuick
import QtQuick.Controls as Controls

// A title of the window's menu bar. The bar keeps a title lit, and its menus opening on hover, when
// the menu closes while the pointer is on the title (an Escape after a click), until the next click;
// so the title does not report hovering to the bar. Its own hover handler does what the bar's would:
// it lights the title while no other is lit or open, and moves an open menu to this title.
Controls.MenuBarItem {
    id: title

    hoverEnabled: false

    // Whether another title of the bar passes `test`.
    function anotherTitle(test) {
        const bar = title.menuBar
        for (let index = 0; bar && index < bar.count; ++index) {
            const other = bar.itemAt(index)
            if (other && other !== title && test(other))
                return true
        }
        return false
    }

    HoverHandler {
        onHoveredChanged: {
            if (title.anotherTitle(other => other.menu && other.menu.visible)) {
                if (hovered)
                    title.triggered()
            } else if (!(title.menu && title.menu.visible)) {
                title.highlighted = hovered && !title.anotherTitle(other => other.highlighted)
            }
        }
    }
}
