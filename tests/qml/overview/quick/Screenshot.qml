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
}
