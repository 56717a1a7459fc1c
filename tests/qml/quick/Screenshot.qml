import QtQuick

// Saves an item's picture into the screenshot folder. The window grab of the offscreen software
// renderer comes back blank, so this goes through the item's own grab.
QtObject {
    property bool saved: false

    function save(item, name) {
        saved = false
        return item.grabToImage(result => {
            result.saveToFile(screenshotDir + "/" + name + ".png")
            saved = true
        })
    }

    // Whether nothing under `item` moves by itself: no animation, behaviour or transition of a state or
    // a view runs, except endless ones (a spinner's turn). A picture taken then shows where things end.
    function settled(item) {
        const runs = a => !!a && a.running === true && a.alwaysRunToEnd !== undefined && a.loops !== Animation.Infinite
        const transits = t => !!t && t.reversible !== undefined && t.running === true
        const viewTransitions = ["add", "remove", "displaced", "populate", "move", "addDisplaced", "removeDisplaced",
                                 "moveDisplaced"]
        const moving = o => {
            if (!o)
                return false
            if (runs(o) || runs(o.animation) || transits(o))
                return true
            for (const name of viewTransitions)
                if (transits(o[name]))
                    return true
            for (const list of [o.transitions, o.resources, o.children]) {
                if (!list)
                    continue
                for (let i = 0; i < list.length; ++i)
                    if (moving(list[i]))
                        return true
            }
            return false
        }
        return !moving(item)
    }
}
