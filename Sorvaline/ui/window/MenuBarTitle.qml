import QtQuick
import QtQuick.Controls as Controls
import Sorvaline

// A title of the window's menu bar. The bar keeps a title lit, and its menus opening on hover, when
// the menu closes while the pointer is on the title (an Escape after a click), until the next click;
// so the title does not report hovering to the bar. Its own hover handler does what the bar's would:
// it lights the title while no menu is open, and moves an open menu to this title.
Controls.MenuBarItem {
    id: title

    hoverEnabled: false

    function menuOpenElsewhere() {
        const bar = title.menuBar
        if (!bar)
            return false
        for (let index = 0; index < bar.count; ++index) {
            const shown = bar.menuAt(index)
            if (shown && shown !== title.menu && shown.visible)
                return true
        }
        return false
    }

    HoverHandler {
        onHoveredChanged: {
            if (title.menuOpenElsewhere()) {
                if (hovered)
                    title.triggered()
            } else if (!(title.menu && title.menu.visible)) {
                title.highlighted = hovered
            }
        }
    }
}
