import QtQuick
import QtTest
import QtQuick.Controls as Controls
import Sorvaline

// The sidebar, the toolbar button, the totals header and the root view over real application models
// that `windows` builds on fakes, with pictures of the sidebar and the window in light and dark.
Item {
    id: root
    width: 1040
    height: 700

    Component { id: spyComponent; SignalSpy {} }
    // A window command's shortcut, which takes its key before any item sees it.
    Shortcut {
        id: windowShortcut
        property int activations: 0
        sequence: "Ctrl+9"
        onActivated: activations += 1
    }
    // A plain item to hold the keys, which claims no shortcut.
    Component { id: keyHolderComponent; Item { width: 10; height: 10 } }
    Component {
        id: sidebarComponent
        Sidebar { width: 240; height: 620 }
    }
    Component {
        id: rootComponent
        RootView { width: 1040; height: 700 }
    }
    Component {
        id: buttonComponent
        ScanToolbarButton {}
    }
    Component {
        id: totalsComponent
        SectionTotalsHeader { width: 600 }
    }
    Component {
        id: menuComponent
        Controls.Menu {
            delegate: ShortcutMenuItem {}
            Controls.Action { text: "Scan"; shortcut: "Ctrl+R" }
            Controls.Action { text: "Settings"; shortcut: "Ctrl+," }
            Controls.Action { text: "Quit"; shortcut: "Ctrl+Q" }
            Controls.Action { text: "What's New" }
        }
    }

    Component {
        id: barComponent
        // The window's menu bar as the window draws it, over the palette it gives the stock controls.
        Item {
            property alias bar: menus
            property alias fileMenu: fileMenu
            property string ran: ""
            anchors.fill: parent
            palette.window: Theme.surface
            palette.text: Theme.text
            palette.base: Theme.surfaceRaised
            palette.highlight: Theme.accent
            palette.highlightedText: Theme.inkOnAccent
            WindowMenuBar {
                id: menus
                width: parent.width
                Controls.Menu {
                    id: fileMenu
                    title: "File"
                    delegate: ShortcutMenuItem {}
                    Controls.Action { text: "Scan"; shortcut: "Ctrl+R"; onTriggered: ran = "scan" }
                    Controls.MenuSeparator {}
                    Controls.Action { text: "Check for Updates…"; enabled: false; onTriggered: ran = "updates" }
                    Controls.Action { text: "Quit"; shortcut: "Ctrl+Q"; onTriggered: ran = "quit" }
                }
                Controls.Menu {
                    title: "Help"
                    delegate: ShortcutMenuItem {}
                    Controls.Action { text: "What’s New"; onTriggered: ran = "whatsNew" }
                }
            }
        }
    }

    Screenshot { id: shot }

    TestCase {
        name: "Window"
        when: windowShown

        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
        }

        function save(item, name) {
            wait(50)
            verify(shot.save(item, name))
            tryVerify(() => shot.saved, 3000)
        }
        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }
        function finishScan(world) {
            world.model.scan.startScan()
            tryVerify(() => world.settled(), 5000)
        }
        // A world whose scan has finished and whose disk is measured.
        function scanned() {
            const world = windows.make()
            finishScan(world)
            return world
        }

        function test_sidebar_data() {
            return [{ tag: "light", scheme: Appearance.Light }, { tag: "dark", scheme: Appearance.Dark }]
        }
        function test_sidebar(data) {
            Appearance.schemeOverride = data.scheme
            const world = scanned()
            world.model.navigator.selectNamed("aiApps")
            const sidebar = createTemporaryObject(sidebarComponent, root, { model: world.model, windowState: world.windowState })
            verify(sidebar)
            const selected = findChild(sidebar, "row.aiApps")
            const other = findChild(sidebar, "row.overview")
            verify(selected && other)
            verify(selected.isSelected)
            verify(!other.isSelected)
            // Overview carries no figure; System Data its accounting figure.
            compare(findChild(other, "figure").visible, false)
            compare(findChild(findChild(sidebar, "row.systemData"), "figure").text, "41.2 GB")
            save(sidebar, "sidebar-" + data.tag)
            const selections = spy(world.model.navigator, "selectionChanged")
            mouseClick(findChild(sidebar, "row.quarantine"))
            compare(selections.count, 1)
            compare(world.model.navigator.selection, "quarantine")
        }

        // The rows are one Tab stop, as a list is: Tab lands on the chosen row and goes on to the
        // settings button; Up and Down go from section to section, choosing each, the keys and the
        // ring along with them. Space or Return opens what the focused one names, as a click does.
        function test_sidebar_by_the_keys() {
            const world = scanned()
            const sidebar = createTemporaryObject(sidebarComponent, root, { model: world.model, windowState: world.windowState })
            const sections = world.windowState.rows.map(row => row.section)
            verify(sections.length >= 3)
            const focusName = () => root.Window.activeFocusItem ? root.Window.activeFocusItem.objectName : ""
            const ringShown = () => findChild(root.Window.activeFocusItem, "focusRing").visible
            world.model.navigator.selectNamed(sections[1])
            findChild(sidebar, "settingsButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusName(), "row." + sections[1])
            keyClick(Qt.Key_Tab)
            compare(focusName(), "settingsButton")
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            keyClick(Qt.Key_Down)
            compare(world.model.navigator.selection, sections[2])
            compare(focusName(), "row." + sections[2])
            verify(ringShown())
            Appearance.schemeOverride = Appearance.Dark
            save(sidebar, "sidebar-row-by-arrows-dark")
            Appearance.schemeOverride = Appearance.Light
            save(sidebar, "sidebar-row-by-arrows-light")
            for (let press = 0; press < sections.length; ++press)
                keyClick(Qt.Key_Up)
            compare(world.model.navigator.selection, sections[0])
            compare(focusName(), "row." + sections[0])
            for (let press = 0; press < sections.length; ++press)
                keyClick(Qt.Key_Down)
            compare(world.model.navigator.selection, sections[sections.length - 1])
            compare(focusName(), "row." + sections[sections.length - 1])
            // Left and Right are not the list's.
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Right)
            compare(world.model.navigator.selection, sections[sections.length - 1])
            keyClick(Qt.Key_Tab)
            compare(focusName(), "settingsButton")
            Appearance.schemeOverride = Appearance.Dark
            save(sidebar, "sidebar-settings-focused-dark")
            Appearance.schemeOverride = Appearance.Light
            save(sidebar, "sidebar-settings-focused-light")
            keyClick(Qt.Key_Space)
            compare(world.model.navigator.selection, "settings")
            // With no row chosen, the list's stop is its first row.
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusName(), "row." + sections[0])
            keyClick(Qt.Key_Return)
            compare(world.model.navigator.selection, sections[0])
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Space)
            compare(world.model.navigator.selection, "settings")
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            compare(world.model.navigator.selection, sections[1])
            compare(focusName(), "row." + sections[1])
        }

        // A section chosen from elsewhere (a shortcut, a menu) takes the sidebar's keys along: Settings,
        // which has no row, to its button; a section with a row back to that row. Keys outside the
        // sidebar stay where they are.
        function test_the_sidebar_keys_follow_a_section_chosen_elsewhere() {
            const world = scanned()
            const sidebar = createTemporaryObject(sidebarComponent, root, { model: world.model, windowState: world.windowState })
            const sections = world.windowState.rows.map(row => row.section)
            const focusName = () => root.Window.activeFocusItem ? root.Window.activeFocusItem.objectName : ""
            world.model.navigator.selectNamed(sections[1])
            findChild(sidebar, "row." + sections[1]).forceActiveFocus(Qt.TabFocusReason)
            world.model.navigator.selectNamed("settings")
            compare(focusName(), "settingsButton")
            world.model.navigator.selectNamed(sections[2])
            compare(focusName(), "row." + sections[2])
            world.model.navigator.selectNamed("settings")
            compare(focusName(), "settingsButton")
            const holder = createTemporaryObject(keyHolderComponent, root, { objectName: "holder" })
            holder.forceActiveFocus()
            world.model.navigator.selectNamed(sections[0])
            world.model.navigator.selectNamed("settings")
            compare(focusName(), "holder")
        }

        function test_footer_and_disk_card() {
            const world = windows.make()
            const sidebar = createTemporaryObject(sidebarComponent, root, { model: world.model, windowState: world.windowState })
            // Neither result nor disk space: the en dash and the plain track.
            compare(findChild(sidebar, "free").value, "–")
            verify(findChild(sidebar, "placeholderBar").visible)
            finishScan(world)
            findChild(sidebar, "footer").now = new Date(Date.now() + 5 * 60 * 1000)
            compare(findChild(sidebar, "status").text, "Scanned 5 min. ago")
            compare(String(findChild(sidebar, "dot").color), String(Theme.green))
            world.holdScans(true)
            world.model.scan.startScan()
            compare(findChild(sidebar, "status").text, "Scanning…")
            compare(String(findChild(sidebar, "dot").color), String(Theme.gray))
            // The settings page marks the footer's button, no row.
            mouseClick(findChild(sidebar, "settingsButton"))
            compare(world.model.navigator.selection, "settings")
            verify(!findChild(sidebar, "row.overview").isSelected)
        }

        function test_scan_button() {
            const button = createTemporaryObject(buttonComponent, root, { isScanning: false, isEnabledWhenIdle: false })
            verify(!button.enabled)
            compare(button.text, "Scan")
            button.isEnabledWhenIdle = true
            verify(button.enabled)
            // A running scan can always be stopped.
            button.isEnabledWhenIdle = false
            button.isScanning = true
            verify(button.enabled)
            compare(button.text, "Stop")
            compare(button.helpText, "Stop the scan")
            // The shortcut in this desktop's key names, not macOS's, and the place as this desktop names it.
            button.isScanning = false
            compare(button.helpText, "Scan this computer (Ctrl+R)")
        }

        function test_shortcut_names_data() {
            return [
                { tag: "letter", shortcut: "Ctrl+R", text: "Ctrl+R" },
                { tag: "comma", shortcut: "Ctrl+,", text: "Ctrl+," },
                { tag: "digit", shortcut: "Ctrl+3", text: "Ctrl+3" },
                { tag: "none", shortcut: "", text: "" },
            ]
        }
        function test_shortcut_names(data) {
            compare(Texts.shortcutText(data.shortcut), data.text)
        }

        function test_menus_show_their_shortcuts() {
            const menu = createTemporaryObject(menuComponent, root)
            verify(menu)
            menu.open()
            tryVerify(() => menu.opened)
            const expected = ["Ctrl+R", "Ctrl+,", "Ctrl+Q", ""]
            compare(menu.count, expected.length)
            for (let i = 0; i < expected.length; ++i) {
                const keys = findChild(menu.itemAt(i), "shortcutText")
                verify(keys)
                compare(keys.text, expected[i])
                compare(keys.visible, true)
            }
            // The shortcut sits to the right of the title, inside the entry.
            const first = menu.itemAt(0)
            const keys = findChild(first, "shortcutText")
            verify(keys.mapToItem(first, 0, 0).x + keys.width <= first.width)
            verify(keys.mapToItem(first, 0, 0).x > first.contentItem.x + 20)
            menu.close()
        }

        // The bar by the keys: F10 opens the first menu on its first entry, Down passes over the
        // disabled entry, which is drawn faded, and Return runs the chosen one; the letters for Alt
        // are underlined while Alt is held.
        function test_menu_bar_by_the_keys_data() {
            return [{ tag: "light", scheme: Appearance.Light }, { tag: "dark", scheme: Appearance.Dark }]
        }
        function test_menu_bar_by_the_keys(data) {
            Appearance.schemeOverride = data.scheme
            const world = createTemporaryObject(barComponent, root)
            const bar = world.bar
            const menu = world.fileMenu
            const marks = () => [0, 1].filter(i => findChild(bar.itemAt(i), "letterMark").visible).length
            compare(marks(), 0)
            bar.altHeld = true
            compare(marks(), 2)
            save(bar, "menubar-letters-" + data.tag)
            bar.altHeld = false
            compare(marks(), 0)

            keyClick(Qt.Key_F10)
            tryVerify(() => menu.opened)
            compare(menu.currentIndex, 0)
            verify(menu.itemAt(0).highlighted)
            // Ink of an entry as the menu draws it: how far its strongest pixel lies from the menu's ground.
            const drawn = menu.contentItem.parent
            const picture = grabImage(drawn)
            const grey = colour => 0.3 * colour.r + 0.59 * colour.g + 0.11 * colour.b
            const ink = entry => {
                const area = entry.mapToItem(drawn, 0, 0, entry.width, entry.height)
                const ground = grey(picture.pixel(Math.round(area.x) + 2, Math.round(area.y) + 2))
                let strongest = 0
                for (let y = Math.round(area.y); y < Math.round(area.y + area.height); ++y)
                    for (let x = Math.round(area.x); x < Math.round(area.x + area.width); ++x)
                        strongest = Math.max(strongest, Math.abs(grey(picture.pixel(x, y)) - ground))
                return strongest
            }
            const faded = ink(menu.itemAt(2))
            const full = ink(menu.itemAt(3))
            verify(faded > 0 && faded < full * 0.7, "disabled " + faded + ", enabled " + full)
            save(menu.contentItem.parent, "menu-by-keys-" + data.tag)
            keyClick(Qt.Key_Down)
            compare(menu.currentIndex, 3)
            keyClick(Qt.Key_Down)
            compare(menu.currentIndex, 0)
            keyClick(Qt.Key_Up)
            compare(menu.currentIndex, 3)
            // F10 closes the open menu as it opens a closed one.
            keyClick(Qt.Key_F10)
            tryVerify(() => !menu.visible, 3000, "F10 leaves the open menu open")
            keyClick(Qt.Key_F10)
            tryVerify(() => menu.opened)
            compare(menu.currentIndex, 0)
            keyClick(Qt.Key_Up)
            compare(menu.currentIndex, 3)
            keyClick(Qt.Key_Return)
            tryVerify(() => !menu.visible)
            compare(world.ran, "quit")
        }

        // Alt counts as held from its press until it is let go or any input comes without it, wherever
        // the window's items send the events on.
        function test_alt_is_held_until_input_comes_without_it_data() {
            return [{ tag: "Alt let go", after: () => keyRelease(Qt.Key_Alt), held: false },
                    { tag: "a key with Alt", after: () => keyPress(Qt.Key_F, Qt.AltModifier), held: true },
                    { tag: "a key without Alt", after: () => keyClick(Qt.Key_Escape), held: false },
                    { tag: "a drag with Alt", after: () => { mousePress(root, 10, 10, Qt.LeftButton, Qt.AltModifier); mouseRelease(root, 30, 10, Qt.LeftButton, Qt.AltModifier) }, held: true },
                    { tag: "the pointer moved without Alt", after: () => mouseMove(root, 40, 40), held: false }]
        }
        function test_alt_is_held_until_input_comes_without_it(data) {
            verify(!InputWatch.altHeld)
            keyPress(Qt.Key_Alt)
            verify(InputWatch.altHeld)
            data.after()
            compare(InputWatch.altHeld, data.held)
            keyRelease(Qt.Key_Alt)
            verify(!InputWatch.altHeld)
        }

        // The window shows where the keys are from a key on, a key a shortcut took too, until a pointer
        // is pressed; a modifier alone, and the keys that steer an open menu, change nothing.
        function test_what_counts_as_keys_data() {
            return [{ tag: "a key", keys: () => keyClick(Qt.Key_Escape), byKeys: true },
                    { tag: "a shortcut's key", keys: () => keyClick(Qt.Key_9, Qt.ControlModifier), byKeys: true, shortcut: true },
                    { tag: "Ctrl alone", keys: () => keyClick(Qt.Key_Control), byKeys: false },
                    { tag: "Alt alone", keys: () => { keyPress(Qt.Key_Alt); keyRelease(Qt.Key_Alt) }, byKeys: false },
                    { tag: "Ctrl on the wheel", keys: () => { keyPress(Qt.Key_Control); mouseWheel(root, 20, 20, 0, -120, Qt.NoButton, Qt.ControlModifier); keyRelease(Qt.Key_Control) }, byKeys: false },
                    { tag: "a key in an open menu", keys: () => { InputWatch.menuOpen = true; keyClick(Qt.Key_Escape); InputWatch.menuOpen = false }, byKeys: false }]
        }
        function test_what_counts_as_keys(data) {
            windowShortcut.activations = 0
            createTemporaryObject(keyHolderComponent, root).forceActiveFocus()
            mouseClick(root, 5, 5)
            verify(!InputWatch.byKeys)
            data.keys()
            compare(InputWatch.byKeys, data.byKeys)
            if (data.shortcut)
                compare(windowShortcut.activations, 1)
        }

        function test_settings_button_names_itself_under_the_pointer() {
            const world = windows.make()
            const sidebar = createTemporaryObject(sidebarComponent, root, { model: world.model, windowState: world.windowState })
            const button = findChild(sidebar, "settingsButton")
            compare(button.Controls.ToolTip.text, "Settings")
            verify(!button.Controls.ToolTip.visible)
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => button.Controls.ToolTip.visible)
            mouseMove(sidebar, 1, 1)
            tryVerify(() => !button.Controls.ToolTip.visible)
        }

        function test_totals_header_data() {
            return [{ tag: "light", scheme: Appearance.Light }, { tag: "dark", scheme: Appearance.Dark }]
        }
        function test_totals_header(data) {
            Appearance.schemeOverride = data.scheme
            const header = createTemporaryObject(totalsComponent, root, { totals: { reclaimable: 12800000000, locked: 0 } })
            compare(findChild(header, "reclaimable").value + " " + findChild(header, "reclaimable").unit, ByteText.format(12800000000))
            compare(findChild(header, "locked").value + " " + findChild(header, "locked").unit, ByteText.format(0))
            save(header, "totals-" + data.tag)
        }

        function test_window_data() {
            return [{ tag: "light", scheme: Appearance.Light }, { tag: "dark", scheme: Appearance.Dark }]
        }
        function test_window(data) {
            Appearance.schemeOverride = data.scheme
            const world = scanned()
            world.holdScans(true)
            const view = createTemporaryObject(rootComponent, root, { model: world.model, windowState: world.pagelessWindowState() })
            verify(findChild(view, "working").visible)
            // A page this build lacks is named as missing.
            verify(findChild(view, "missingPage").visible)
            // The toolbar names the page the sidebar selected.
            compare(findChild(view, "navigationTitle").text, "Overview")
            save(view, "window-" + data.tag)
            mouseClick(findChild(view, "scanButton"))
            verify(world.model.scan.isScanning)
        }

        function test_sheets_report_their_dismissal() {
            const world = windows.make()
            const model = world.model
            const view = createTemporaryObject(rootComponent, root, { model: model, windowState: world.windowState })
            const whatsNew = findChild(view, "whatsNewSheet")
            model.showWhatsNewFromMenu()
            tryVerify(() => whatsNew.opened)
            // Escape closes it the way the sheet machinery does: the same as Continue.
            keyClick(Qt.Key_Escape)
            tryVerify(() => !whatsNew.visible)
            verify(!model.hasWhatsNew)

            const mail = findChild(view, "mailFallbackSheet")
            model.writeToSupport(0)
            tryVerify(() => mail.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !mail.visible)
            verify(!model.hasMailFallback)
        }

        function test_confirm_sheet_only_in_the_working_layout() {
            const world = windows.make()
            const view = createTemporaryObject(rootComponent, root, { model: world.model, windowState: world.windowState })
            const confirm = findChild(view, "confirmSheet")
            const dismissals = spy(confirm, "dismissed")
            world.setAccess("needsDecision")
            world.requestConfirmation()
            verify(!confirm.shown)
            world.setAccess("granted")
            verify(confirm.shown)
            tryVerify(() => confirm.opened)
            world.withdrawConfirmation()
            tryVerify(() => !confirm.visible)
            // Taken away by the model, not dismissed: nothing is reported back.
            compare(dismissals.count, 0)
        }

        function test_content_follows_state() {
            const world = windows.make()
            const view = createTemporaryObject(rootComponent, root, { model: world.model, windowState: world.windowState })
            world.setAccess("unknown")
            compare(view.content, "blank")
            verify(!findChild(view, "working").visible)
            world.setAccess("needsDecision")
            compare(view.content, "access")
            world.setAccess("skipped")
            compare(view.content, "working")
            world.setOnboarding(true)
            compare(view.content, "onboarding")
            verify(!findChild(view, "working").visible)
        }
    }
}
