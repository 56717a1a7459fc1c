import QtQuick
import QtQuick.Controls as Controls
import QtTest
import Sorvaline

// The keys stay on the page when the control holding them goes away after it acted: they go to the
// nearest control that remains on its page, with its ring when the user last steered by the keys, and
// the next Tab goes on from there. A control removed with its page, and keys the user put on a text,
// are left alone; a sheet's own keys come back to where it was opened from, or next to it when that
// control can no longer take them.
Rectangle {
    id: root
    width: 520
    height: 300
    color: Theme.bg

    Screenshot { id: shot }

    Component {
        id: pageComponent
        FocusScope {
            id: page
            objectName: "keeperPage"
            anchors.fill: parent
            focus: true
            property alias first: first
            property alias middle: middle
            property alias last: last
            property alias stock: stock
            property alias gone: gone
            property alias sheet: sheet
            property alias sectionPage: sectionPage
            property int confirmations: 0
            property alias keeper: keeper
            // What chooses the shown section, as a sidebar row does: the keys go there with a new page.
            property Item sectionChooser: null
            property int replacements: 0
            FocusKeeper {
                id: keeper
                page: sectionPage
                // Its own `page` is the loader: the test's page is its parent.
                onPageReplaced: {
                    keeper.parent.replacements += 1
                    keeper.parent.sectionChooser?.forceActiveFocus(Qt.OtherFocusReason)
                }
            }
            // Placed, not laid out, so that nothing moves when one hides: the last is the nearer.
            PressButton { id: first; objectName: "first"; x: 20; y: 20; width: 80; text: "Restore" }
            // What acts and then can no longer take the keys: a disabled, hidden or removed control.
            PressButton { id: middle; objectName: "middle"; x: 140; y: 20; width: 100; text: "Empty Now…"; kind: PressButton.Kind.Primary }
            PressButton { id: last; objectName: "last"; x: 250; y: 20; width: 110; text: "Show in Folder" }
            // A stock control, which a click gives the keys.
            Controls.Button { id: stock; objectName: "stock"; x: 20; y: 80; text: "Stock"; FocusRing { control: stock } }
            Loader {
                id: gone
                x: 20
                y: 140
                sourceComponent: PressButton { objectName: "removable"; text: "Removable" }
            }
            PressButton { objectName: "far"; x: 400; y: 250; text: "Far" }
            // Texts the user may click into, which take the keys without being Tab stops.
            Repeater {
                model: 2
                TextEdit { objectName: "text" + index; x: 400; y: 140 + index * 40; readOnly: true; selectByMouse: true; color: Theme.text; text: "docker image rm" }
            }
            // The shown section's page, which another section replaces whole; its controls stand farther
            // from each other than from the controls around it.
            Loader {
                id: sectionPage
                x: 20
                y: 200
                sourceComponent: Item {
                    width: 360
                    height: 40
                    PressButton { objectName: "pageHolder"; text: "Apply" }
                    PressButton { objectName: "pageOther"; x: 250; text: "Clear" }
                }
            }
            // Rows a list removes once they acted, such as restored entries.
            property int rows: 3
            Column {
                x: 300
                y: 80
                spacing: 4
                Repeater {
                    model: page.rows
                    PressButton { objectName: "row" + index; text: "Restore " + index }
                }
            }
            // Menus, such as the window's, which take the keys while open.
            property alias firstMenu: firstMenu
            property alias secondMenu: secondMenu
            Controls.Menu {
                id: firstMenu
                Controls.MenuItem { objectName: "firstEntry"; text: "What\u2019s New" }
            }
            Controls.Menu {
                id: secondMenu
                y: 40
                Controls.MenuItem { objectName: "secondEntry"; text: "Quit" }
            }
            ModalSheet {
                id: sheet
                onDismissed: shown = false
                FocusScope {
                    anchors.fill: parent
                    focus: true
                    implicitWidth: 240
                    implicitHeight: 70
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        PressButton { objectName: "sheetCancel"; focus: true; text: "Cancel"; onClicked: sheet.shown = false }
                        PressButton {
                            objectName: "sheetConfirm"
                            text: "I understand, delete"
                            kind: PressButton.Kind.Primary
                            onClicked: {
                                page.confirmations += 1
                                sheet.shown = false
                            }
                        }
                    }
                }
            }
        }
    }

    // A page whose row loses its tick while a nearer control of another group stands just below it,
    // as a list row's checkbox is disabled while its item is removed.
    Component {
        id: groupsComponent
        FocusScope {
            objectName: "keeperPage"
            anchors.fill: parent
            focus: true
            property alias keeper: groupsKeeper
            property alias sheet: groupsSheet
            FocusKeeper { id: groupsKeeper; page: groupsPage }
            Loader {
                id: groupsPage
                x: 20
                y: 20
                sourceComponent: Item {
                    width: 400
                    height: 80
                    Item {
                        width: 400
                        height: 24
                        PressButton { id: tick; objectName: "rowTick"; text: "Tick" }
                        PressButton { objectName: "rowDetails"; x: 340; text: "More" }
                    }
                    Item {
                        y: 28
                        width: 400
                        height: 24
                        PressButton { objectName: "belowElsewhere"; text: "Items" }
                    }
                }
            }
            readonly property Item tickItem: groupsPage.item ? groupsPage.item.children[0].children[0] : null
            ModalSheet {
                id: groupsSheet
                onDismissed: shown = false
                PressButton { objectName: "groupsConfirm"; focus: true; text: "I understand"; onClicked: groupsSheet.shown = false }
            }
        }
    }

    // A list of rows, each with two controls, which gives the keys to its new current row when its
    // current row (the first) is removed with them.
    Component {
        id: listComponent
        FocusScope {
            objectName: "keeperPage"
            anchors.fill: parent
            focus: true
            property alias keeper: listKeeper
            property alias rows: rowModel
            FocusKeeper { id: listKeeper; page: listPage }
            ListModel {
                id: rowModel
                ListElement { name: "A" }
                ListElement { name: "B" }
                ListElement { name: "C" }
                ListElement { name: "D" }
            }
            Loader {
                id: listPage
                x: 20
                y: 20
                sourceComponent: Item {
                    width: 400
                    height: 200
                    PressButton { objectName: "above"; text: "Scan" }
                    ListView {
                        objectName: "rowList"
                        y: 40
                        width: 400
                        height: contentHeight
                        interactive: false
                        model: rowModel
                        // As the item lists do: a removed row fades out.
                        remove: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 100 } }
                        delegate: Item {
                            required property string name
                            width: 400
                            height: 30
                            PressButton { objectName: "tick" + parent.name; text: "Tick " + parent.name }
                            PressButton { objectName: "more" + parent.name; x: 300; text: "More" }
                        }
                    }
                }
            }
        }
    }

    // Rows a group makes one Tab stop, as the sidebar's are, built from a list that every change of
    // their figures replaces whole.
    Component {
        id: rowsComponent
        FocusScope {
            id: rowsPage
            objectName: "keeperPage"
            anchors.fill: parent
            focus: true
            property alias keeper: rowsKeeper
            property var rows: [{ section: "overview", group: 0 }, { section: "systemData", group: 0 },
                                { section: "aiApps", group: 1 }, { section: "quarantine", group: 1 }]
            property string selection: "overview"
            readonly property var sections: [0, 1].reduce((all, group) => all.concat(
                rows.filter(r => r.group === group).map(r => r.section)), [])
            function rowFor(section, item) {
                if (item.objectName === "row." + section)
                    return item
                for (let i = 0; i < item.children.length; ++i) {
                    const found = rowFor(section, item.children[i])
                    if (found)
                        return found
                }
                return null
            }
            FocusKeeper { id: rowsKeeper; page: rowsPageLoader }
            Loader { id: rowsPageLoader; x: 240; sourceComponent: PressButton { objectName: "pageControl"; text: "Apply" } }
            Column {
                id: rowGroups
                x: 20
                y: 20
                spacing: 4
                KeyGroup {
                    id: rowKeys
                    memberAt: index => rowsPage.rowFor(rowsPage.sections[index], rowGroups)
                    vertical: true
                    count: rowsPage.sections.length
                    chosen: rowsPage.sections.indexOf(rowsPage.selection)
                    keysFollowNone: false
                    onChoose: index => rowsPage.selection = rowsPage.sections[index]
                }
                Repeater {
                    model: [0, 1]
                    delegate: Column {
                        id: rowGroup
                        required property int modelData
                        readonly property var rows: rowsPage.rows.filter(r => r.group === modelData)
                        spacing: 4
                        Repeater {
                            model: rowGroup.rows
                            delegate: Rectangle {
                                id: sectionRow
                                required property var modelData
                                readonly property int keyIndex: rowsPage.sections.indexOf(modelData.section)
                                objectName: "row." + modelData.section
                                width: 160
                                height: 24
                                radius: 6
                                color: Theme.fill
                                activeFocusOnTab: rowKeys.isTabStop(keyIndex, activeFocus)
                                Keys.onPressed: event => rowKeys.keyPressed(event, keyIndex)
                                FocusRing { control: sectionRow }
                            }
                        }
                    }
                }
            }
        }
    }

    // A list whose controls are all disabled while an act runs (a restore, an apply), with its Apply
    // under it and, nearer to Apply than any row, a control of another part of the page.
    Component {
        id: actComponent
        FocusScope {
            objectName: "keeperPage"
            anchors.fill: parent
            focus: true
            property alias keeper: actKeeper
            property alias rows: actRows
            property bool acting: false
            property bool selected: true
            FocusKeeper { id: actKeeper; page: actPage; acting: parent.acting }
            ListModel {
                id: actRows
                ListElement { name: "A" }
                ListElement { name: "B" }
                ListElement { name: "C" }
            }
            Loader {
                id: actPage
                anchors.fill: parent
                sourceComponent: Item {
                    PressButton { objectName: "picker"; x: 20; y: 10; text: "Quarantine" }
                    Column {
                        x: 20
                        y: 50
                        spacing: 4
                        Repeater {
                            model: actRows
                            delegate: Item {
                                required property string name
                                width: 400
                                height: 30
                                PressButton { objectName: "tick" + parent.name; text: "Tick " + parent.name; enabled: !actKeeper.acting }
                                PressButton { objectName: "restore" + parent.name; x: 300; text: "Restore"; enabled: !actKeeper.acting }
                            }
                        }
                    }
                    PressButton { objectName: "farRow"; x: 20; y: 230; text: "Items (3)" }
                    PressButton {
                        objectName: "apply"
                        x: 300
                        y: 260
                        text: "Apply"
                        enabled: !actKeeper.acting && actKeeper.parent.selected
                    }
                }
            }
        }
    }

    Component {
        id: otherSection
        Item { width: 360; height: 40 }
    }

    TestCase {
        name: "FocusKeeper"
        when: windowShown

        // A page goes a little after its test; until then its controls would stand where the next
        // test's do.
        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
            for (let i = 0; i < root.children.length; ++i) {
                if (root.children[i].objectName === "keeperPage")
                    root.children[i].visible = false
            }
        }

        function focusName() {
            const item = root.Window.activeFocusItem
            return item ? item.objectName : ""
        }
        function ringShown(item) {
            const ring = findChild(item, "focusRing")
            verify(ring !== null, item.objectName + " has no focus ring to show")
            return ring.visible
        }
        // Gives `item` the keys by the keyboard: Tab onto the next control and Shift+Tab back.
        function keysTo(item) {
            item.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(root.Window.activeFocusItem, item)
        }
        // Waits until the keeper has done what it does about a change to the keys that has happened: it
        // hands them on, if at all, as the window's next frame comes, and waits for nothing after.
        function keeperSettled(page) {
            tryVerify(() => !page.keeper.waiting, 3000, "the keeper still waits to hand the keys on")
        }
        function makePage() {
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            return page
        }

        // Disabled or hidden after it acted, the control hands the keys to its nearest neighbour, which
        // shows its ring; Tab goes on from there.
        function test_keysGoToTheNearestControl_data() {
            return [{ tag: "disabled", leave: item => item.enabled = false },
                    { tag: "hidden", leave: item => item.visible = false },
                    // A button disabled while its work runs, hidden as the work leaves it nothing to do and
                    // enabled again, all before the next frame: Qt hands the keys back to it while hidden.
                    { tag: "disabled, hidden and enabled at once", leave: item => {
                        item.enabled = false
                        item.visible = false
                        item.enabled = true
                    } }]
        }
        function test_keysGoToTheNearestControl(data) {
            const page = makePage()
            keysTo(page.middle)
            data.leave(page.middle)
            tryVerify(() => focusName() === "last", 3000, "the keys are on \"" + focusName() + "\"")
            verify(ringShown(root.Window.activeFocusItem), "the control the keys went to shows no ring")
            for (const scheme of [Appearance.Light, Appearance.Dark]) {
                Appearance.schemeOverride = scheme
                wait(30)
                shot.save(root, "focus-keeper-" + data.tag + (scheme === Appearance.Dark ? "-dark" : "-light"))
                tryCompare(shot, "saved", true)
            }
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusName(), "first")
        }

        // A control that acts without a sheet is disabled while it works and enabled again: the keeper
        // lets it go as opener without a binding loop, whose warning the window would print each time.
        function test_aControlEnabledAgainWithoutASheetIsLetGoQuietly() {
            failOnWarning(/Binding loop/)
            const page = makePage()
            keysTo(page.middle)
            page.middle.enabled = false
            tryVerify(() => focusName() === "last", 3000, "the keys are on \"" + focusName() + "\"")
            keeperSettled(page)
            compare(page.keeper.opener, page.middle)
            page.middle.enabled = true
            compare(page.keeper.opener, null)
            compare(focusName(), "last")
        }

        // A row removed from its list hands the keys to the nearest row left.
        function test_aRemovedRowHandsTheKeysOn() {
            const page = makePage()
            keysTo(findChild(page, "row1"))
            page.rows = 1
            tryVerify(() => focusName() === "row0", 3000, "the keys are on \"" + focusName() + "\"")
            verify(ringShown(root.Window.activeFocusItem))
        }

        // Keys a click gave go on as the keyboard's do, but without a ring.
        function test_keysAClickGaveGoOnWithoutARing() {
            const page = makePage()
            mouseClick(page.stock)
            verify(page.stock.activeFocus, "a click gives a stock button no keys")
            page.stock.enabled = false
            tryVerify(() => root.Window.activeFocusItem && root.Window.activeFocusItem.activeFocusOnTab, 3000,
                      "the keys are on \"" + focusName() + "\"")
            verify(!ringShown(root.Window.activeFocusItem), "a ring shows on " + focusName() + " after a click")
        }

        // A control in a smaller view, such as a banner's button that goes with its banner, hands the keys
        // to its nearest neighbour; a replaced page's control leaves them to the window, which hands them
        // to what chose the new section; with nothing there they go nowhere.
        function test_aRemovedViewsKeys_data() {
            return [{ tag: "a banner's button", control: "removable", remove: page => page.gone.active = false, replaced: false },
                    { tag: "the page replaced", control: "pageHolder", chooser: "last", replaced: true,
                      remove: page => page.sectionPage.sourceComponent = otherSection },
                    { tag: "the page replaced, nothing chose it", control: "pageHolder", replaced: true,
                      remove: page => page.sectionPage.sourceComponent = otherSection }]
        }
        function test_aRemovedViewsKeys(data) {
            const page = makePage()
            if (data.chooser)
                page.sectionChooser = findChild(page, data.chooser)
            const holder = findChild(page, data.control)
            keysTo(holder)
            data.remove(page)
            tryVerify(() => root.Window.activeFocusItem !== holder, 3000, "the keys stay on the control that went")
            keeperSettled(page)
            compare(page.replacements, data.replaced ? 1 : 0)
            if (data.replaced && !data.chooser) {
                verify(!root.Window.activeFocusItem || !root.Window.activeFocusItem.activeFocusOnTab,
                       "the keys of a replaced page went on to " + focusName())
                return
            }
            tryVerify(() => root.Window.activeFocusItem && root.Window.activeFocusItem.activeFocusOnTab, 3000,
                      "the keys are on \"" + focusName() + "\"")
            if (data.chooser)
                compare(focusName(), data.chooser)
            verify(ringShown(root.Window.activeFocusItem), "no ring on " + focusName())
        }

        // The keys stay on the page they were on when a control of it goes, even with a nearer one
        // outside it (the sidebar beside the page); the window is searched only when the page has none.
        function test_keysStayOnTheirPage_data() {
            return [{ tag: "page with another control", keep: true, expected: "pageOther" },
                    { tag: "page with none left", keep: false, expected: "removable" }]
        }
        function test_keysStayOnTheirPage(data) {
            const page = makePage()
            const holder = findChild(page.sectionPage, "pageHolder")
            if (!data.keep)
                findChild(page.sectionPage, "pageOther").visible = false
            keysTo(holder)
            holder.enabled = false
            tryVerify(() => focusName() === data.expected, 3000, "the keys are on \"" + focusName() + "\"")
            verify(ringShown(root.Window.activeFocusItem))
        }

        // A control that can no longer take the keys hands them within its own group (the row of a
        // disabled checkbox) before a nearer control of another group, also when a sheet opened from it
        // closes: a nearer control elsewhere is often out of view.
        function test_keysStayInTheGroupOfTheControlThatWent_data() {
            return [{ tag: "disabled", sheet: false }, { tag: "disabled while its sheet was open", sheet: true }]
        }
        function test_keysStayInTheGroupOfTheControlThatWent(data) {
            const page = createTemporaryObject(groupsComponent, root)
            const tick = page.tickItem
            compare(tick.objectName, "rowTick")
            keysTo(tick)
            if (data.sheet) {
                page.sheet.shown = true
                tryCompare(page.sheet, "opened", true)
                tick.enabled = false
                keyClick(Qt.Key_Space)
                tryCompare(page.sheet, "visible", false)
            } else {
                tick.enabled = false
            }
            tryVerify(() => focusName() === "rowDetails", 3000, "the keys are on \"" + focusName() + "\"")
            keeperSettled(page)
            compare(focusName(), "rowDetails")
        }

        // A row removed from a list hands the keys to the row nearest to where they stood, whichever row
        // went: the first too, the list's current row, which hands them to the row it makes current
        // (no Tab stop); keys in another row stay there when the first goes. Tab goes on from there.
        function test_aListsRemovedRowHandsTheKeysOn_data() {
            return [{ tag: "the first row, with the keys", keys: "tickA", removed: 0, expected: "tickB", next: "moreB" },
                    { tag: "a middle row, with the keys", keys: "moreB", removed: 1, expected: "moreC", next: "tickD" },
                    { tag: "the last row, with the keys", keys: "tickD", removed: 3, expected: "tickC", next: "moreC" },
                    { tag: "the first row, the keys in another", keys: "moreC", removed: 0, expected: "moreC", next: "tickD" }]
        }
        function test_aListsRemovedRowHandsTheKeysOn(data) {
            const page = createTemporaryObject(listComponent, root)
            const holder = findChild(page, data.keys)
            keysTo(holder)
            page.rows.remove(data.removed)
            // The list applies a removal, and moves its current row, only when it next lays out its rows.
            const view = findChild(page, "rowList")
            tryVerify(() => view.currentItem && view.currentItem.name === page.rows.get(view.currentIndex).name, 3000,
                      "the list has not laid out its rows")
            tryVerify(() => focusName() === data.expected, 3000, "the keys do not reach " + data.expected)
            keeperSettled(page)
            compare(focusName(), data.expected)
            verify(ringShown(root.Window.activeFocusItem), "no ring on " + focusName())
            keyClick(Qt.Key_Tab)
            compare(focusName(), data.next)
        }

        // An act started from a row (its Restore) or from the list's Apply after the keys were on a row
        // disables every control of the list while it runs; when it ends, the keys go to the row that
        // stands where the acted row stood (the last when it was the last), or to Apply when no row is
        // left, never to the far control that was nearest meanwhile.
        function test_keysAfterAnActGoToTheNextRow_data() {
            return [{ tag: "a restore, a middle row", keys: "restoreB", removed: [1], expected: "restoreC" },
                    { tag: "a restore, the last row", keys: "restoreC", removed: [2], expected: "restoreB" },
                    { tag: "a restore, the row stays", keys: "restoreB", removed: [], expected: "restoreB" },
                    { tag: "an apply from the first row", keys: "tickA", apply: true, removed: [0], expected: "tickB" },
                    { tag: "an apply from the last row", keys: "tickC", apply: true, removed: [2, 1], expected: "tickA" },
                    { tag: "an apply that empties the list", keys: "tickB", apply: true, removed: [2, 1, 0], selected: true,
                      expected: "apply" }]
        }
        function test_keysAfterAnActGoToTheNextRow(data) {
            const page = createTemporaryObject(actComponent, root)
            keysTo(findChild(page, data.keys))
            const holder = data.apply ? findChild(page, "apply") : findChild(page, data.keys)
            if (data.apply)
                keysTo(holder)
            page.acting = true
            tryVerify(() => root.Window.activeFocusItem && root.Window.activeFocusItem !== holder, 3000,
                      "the keys stay on the disabled control")
            keeperSettled(page)
            for (const index of data.removed)
                page.rows.remove(index)
            page.selected = data.selected === true
            page.acting = false
            tryVerify(() => focusName() === data.expected, 3000, "after the act the keys are on \"" + focusName() + "\"")
            keeperSettled(page)
            compare(focusName(), data.expected)
            verify(ringShown(root.Window.activeFocusItem), "no ring on " + focusName())
        }

        // A text the user clicked into keeps the keys, though the control they were on has gone since.
        function test_aTextClickedIntoKeepsTheKeys() {
            const page = makePage()
            keysTo(findChild(page, "row1"))
            const texts = [findChild(page, "text0"), findChild(page, "text1")]
            mouseClick(texts[0])
            verify(texts[0].activeFocus)
            page.rows = 1
            tryVerify(() => !findChild(page, "row1"), 3000, "the row is still there")
            mouseClick(texts[1])
            verify(texts[1].activeFocus)
            keeperSettled(page)
            compare(focusName(), "text1")
        }

        // Keys a menu opened by the keys gives back to a text the user clicked into stay where they go
        // next: in a menu opened after it, which Escape then closes, or in another text clicked into.
        function test_keysAMenuGaveBackToATextGoOnAsPut_data() {
            return [{ tag: "a menu opened after", next: "menu" }, { tag: "another text clicked", next: "text" }]
        }
        function test_keysAMenuGaveBackToATextGoOnAsPut(data) {
            const page = makePage()
            const texts = [findChild(page, "text0"), findChild(page, "text1")]
            keysTo(page.first)
            mouseClick(texts[0])
            verify(texts[0].activeFocus)
            page.firstMenu.open()
            tryCompare(page.firstMenu, "opened", true)
            page.firstMenu.currentIndex = 0
            tryCompare(findChild(page.firstMenu.contentItem, "firstEntry"), "activeFocus", true)
            keyClick(Qt.Key_Escape)
            tryCompare(page.firstMenu, "visible", false)
            tryVerify(() => texts[0].activeFocus, 3000, "the keys do not come back to the text")
            keeperSettled(page)
            if (data.next === "menu") {
                page.secondMenu.open()
                tryCompare(page.secondMenu, "opened", true)
                keeperSettled(page)
                verify(page.secondMenu.contentItem.activeFocus || page.secondMenu.activeFocus,
                       "the keys went from the open menu to \"" + focusName() + "\"")
                keyClick(Qt.Key_Escape)
                tryCompare(page.secondMenu, "visible", false)
            } else {
                mouseClick(texts[1])
                verify(texts[1].activeFocus)
                keeperSettled(page)
                compare(focusName(), "text1")
            }
        }

        // A sheet confirmed closes; its keys go back to where it was opened from, or, when that control
        // acted and can no longer take them, to its nearest neighbour on the page: with their ring when
        // the sheet was left by the keys, however it was opened, and without one when by a click.
        function test_aClosedSheetsKeysComeBack_data() {
            return [{ tag: "opened and confirmed by keys", click: false, confirmByKeys: true, disables: false, expected: "middle" },
                    { tag: "opened and confirmed by keys, opener disabled", click: false, confirmByKeys: true, disables: true, expected: "last" },
                    { tag: "opened by a click, confirmed by keys, opener disabled", click: true, confirmByKeys: true, disables: true },
                    { tag: "opened and confirmed by clicks, opener disabled", click: true, confirmByKeys: false, disables: true }]
        }
        function test_aClosedSheetsKeysComeBack(data) {
            const page = makePage()
            const opener = data.click ? page.stock : page.middle
            if (data.click)
                mouseClick(opener)
            else
                keysTo(opener)
            verify(opener.activeFocus)
            page.sheet.shown = true
            tryCompare(page.sheet, "opened", true)
            compare(focusName(), "sheetCancel")
            if (data.disables)
                opener.enabled = false
            if (data.confirmByKeys) {
                keyClick(Qt.Key_Tab)
                compare(focusName(), "sheetConfirm")
                keyClick(Qt.Key_Space)
            } else {
                mouseClick(findChild(page.sheet.contentItem, "sheetConfirm"))
            }
            compare(page.confirmations, 1)
            tryCompare(page.sheet, "visible", false)
            const onPage = () => {
                const item = root.Window.activeFocusItem
                return item !== null && item.activeFocusOnTab && item !== opener && page.sheet.contentItem !== item
                    && !findChild(page.sheet.contentItem, item.objectName)
            }
            if (data.expected)
                tryVerify(() => focusName() === data.expected, 3000, "the keys are on \"" + focusName() + "\"")
            else
                tryVerify(onPage, 3000, "the keys are on \"" + focusName() + "\"")
            compare(ringShown(root.Window.activeFocusItem), data.confirmByKeys)
        }

        // A control disabled as it acted, whose sheet opens a moment later (Apply, which the model
        // disables while it prepares its question): the keys wait beside it meanwhile, and when the sheet
        // is cancelled they go back to it with their ring, once it is enabled again; not when the user
        // moved them on meanwhile.
        function test_aCancelledSheetsKeysGoBackToItsOpener_data() {
            return [{ tag: "enabled before the sheet closes", enableFirst: true, moved: false, expected: "middle" },
                    { tag: "enabled after the sheet closed", enableFirst: false, moved: false, expected: "middle" },
                    { tag: "enabled after the keys moved on", enableFirst: false, moved: true, expected: "first" }]
        }
        function test_aCancelledSheetsKeysGoBackToItsOpener(data) {
            const page = makePage()
            keysTo(page.middle)
            page.middle.enabled = false
            tryVerify(() => focusName() === "last", 3000, "the keys are on \"" + focusName() + "\"")
            keeperSettled(page)
            page.sheet.shown = true
            tryCompare(page.sheet, "opened", true)
            compare(focusName(), "sheetCancel")
            if (data.enableFirst)
                page.middle.enabled = true
            keyClick(Qt.Key_Escape)
            tryCompare(page.sheet, "visible", false)
            keeperSettled(page)
            if (!data.enableFirst) {
                compare(focusName(), "last")
                if (data.moved) {
                    keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                    compare(focusName(), "first")
                }
                page.middle.enabled = true
            }
            tryVerify(() => focusName() === data.expected, 3000, "the keys are on \"" + focusName() + "\"")
            keeperSettled(page)
            compare(focusName(), data.expected)
            verify(ringShown(root.Window.activeFocusItem), "no ring on " + focusName())
        }

        // Keys the rows' group moved along them (Down from the first row) stay on the chosen row when
        // the rows are built anew under them, with their ring, and go on along the rows from there.
        function test_keysStayOnARowBuiltAnew() {
            const page = createTemporaryObject(rowsComponent, root)
            keysTo(page.rowFor("overview", page))
            keyClick(Qt.Key_Down)
            compare(page.selection, "systemData")
            compare(focusName(), "row.systemData")
            keeperSettled(page)
            const before = root.Window.activeFocusItem
            page.rows = page.rows.map(row => Object.assign({ figure: "2 GB" }, row))
            tryVerify(() => focusName() === "row.systemData" && root.Window.activeFocusItem !== before, 3000,
                      "the keys are on \"" + focusName() + "\"")
            keeperSettled(page)
            verify(ringShown(root.Window.activeFocusItem), "no ring on the row built anew")
            keyClick(Qt.Key_Up)
            compare(page.selection, "overview")
            compare(focusName(), "row.overview")
            page.selection = "aiApps"
            compare(focusName(), "row.aiApps")
            verify(ringShown(root.Window.activeFocusItem))
        }

        // Keys the program moves out of a sheet while it is open are where it wants them, not a closing
        // sheet's keys that Qt handed elsewhere: they stay, also when the sheet closes in the same turn.
        function test_keysTheProgramMovesOutOfAnOpenSheetStay_data() {
            return [{ tag: "the sheet stays open", closes: false }, { tag: "the sheet closes at once", closes: true }]
        }
        function test_keysTheProgramMovesOutOfAnOpenSheetStay(data) {
            const page = makePage()
            keysTo(page.middle)
            page.sheet.shown = true
            tryCompare(page.sheet, "opened", true)
            compare(focusName(), "sheetCancel")
            page.last.forceActiveFocus(Qt.OtherFocusReason)
            if (data.closes) {
                page.sheet.shown = false
                tryCompare(page.sheet, "visible", false)
            }
            keeperSettled(page)
            compare(focusName(), "last")
            page.sheet.shown = false
            tryCompare(page.sheet, "visible", false)
            keeperSettled(page)
            compare(focusName(), "last")
        }

        // Whether the keys are in a sheet, which the menu bar's letters ask.
        function test_itTellsWhetherTheKeysAreInASheet() {
            const page = makePage()
            keysTo(page.middle)
            verify(!page.keeper.keysInSheet)
            page.sheet.shown = true
            tryCompare(page.sheet, "opened", true)
            verify(page.keeper.keysInSheet)
            keyClick(Qt.Key_Escape)
            tryCompare(page.sheet, "visible", false)
            verify(!page.keeper.keysInSheet)
            compare(focusName(), "middle")
        }
    }
}
