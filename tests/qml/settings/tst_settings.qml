import QtQuick
import QtTest
import Sorvaline
import "../quick"

Item {
    id: root
    width: 900
    height: 2400

    Component {
        id: pageComponent
        SettingsView {
            width: root.width
            height: root.height
            scan: harness.scan
        }
    }
    Screenshot { id: shot }
    // A box on the page's background, so its picture shows what the page would.
    Component {
        id: copyBoxComponent
        Rectangle {
            property alias box: box
            width: box.width + 32
            height: box.height + 32
            color: Theme.bg
            CopyableTextBox { id: box; x: 16; y: 16; width: 500 }
        }
    }
    TextMetrics { id: pathMetrics; font: Theme.font("monoSm") }

    TestCase {
        id: test
        name: "SettingsView"
        when: windowShown

        property var composed: []

        function init() {
            Appearance.schemeOverride = Appearance.Light
            Motion.reduceMotion = false
            harness.resetScan()
            composed = []
        }
        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
        }

        function makePage(options) {
            const settings = harness.makeSettings(options || {})
            const page = createTemporaryObject(pageComponent, root, { settings: settings })
            verify(page)
            page.writeToSupport.connect(kind => composed = composed.concat([kind]))
            waitForRendering(page)
            return page
        }
        function child(item, name) {
            const found = findChild(item, name)
            verify(found, "no " + name)
            return found
        }
        function notesOf(row) {
            const texts = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i]
                    if (c.objectName === "note" && c.visible)
                        texts.push(c.text)
                    walk(c)
                }
            }
            walk(row)
            return texts
        }
        function save(page, name) {
            for (const scheme of ["light", "dark"]) {
                Appearance.schemeOverride = scheme === "light" ? Appearance.Light : Appearance.Dark
                // Colour changes animate; the picture shows where they end.
                tryVerify(() => shot.settled(page), 5000)
                shot.save(page, name + "-" + scheme)
                tryCompare(shot, "saved", true)
            }
            Appearance.schemeOverride = Appearance.Light
        }

        function test_sections_in_order_with_three_footers() {
            const page = makePage()
            const names = ["generalSection", "agentsSection", "monitoringSection", "cleanupSection",
                           "privacySection", "supportSection", "dataSection"]
            const headers = ["General", "Agents", "Monitoring", "Automatic cleanup", "Privacy", "Support", "Data"]
            let lastY = -1
            for (let i = 0; i < names.length; ++i) {
                const section = child(page, names[i])
                compare(child(section, "sectionHeader").text, headers[i])
                verify(section.y > lastY)
                lastY = section.y
                const hasFooter = ["monitoringSection", "cleanupSection", "supportSection"].indexOf(names[i]) >= 0
                compare(child(section, "sectionFooter").visible, hasFooter, names[i])
            }
            compare(child(child(page, "supportSection"), "sectionFooter").text,
                    "Your email app opens with your computer’s version details filled in. You see everything before it is sent. Replies come from support@marrowfield.com.")
            compare(child(child(page, "cleanupSection"), "sectionFooter").text,
                    "Runs after the daily check. Only moves items to quarantine or archive. Never runs commands.")
            // Wider than 720: the form keeps 720 and sits in the middle, on the page background.
            const form = child(page, "settingsForm")
            compare(form.width, 720)
            compare(form.x, (page.width - 720) / 2)
            compare(page.color, Theme.bg)
            save(page, "settings-default")
        }

        function test_monitoring_footer_shows_the_hour_with_a_leading_zero() {
            const page = makePage({ monitoringHour: 7 })
            const footer = child(child(page, "monitoringSection"), "sectionFooter")
            compare(footer.text, "Checks once a day at 07:00.")
            page.settings.setMonitoringEnabled(true)
            page.settings.setMonitoringHour(21)
            compare(footer.text, "Checks once a day at 21:00.")
        }

        function test_showing_the_page_reads_login_item_log_and_permission() {
            const page = makePage({ loginStatus: "enabled", logHasContent: true, monitoringEnabled: true })
            compare(page.settings.loginItemStatus, "enabled")
            verify(page.settings.canExportDeletionLog)
            compare(harness.permissionReads(), 1)
            harness.answerPermission("denied")
            tryCompare(child(page, "notificationsOffRow"), "visible", true)
            page.visible = false
            page.visible = true
            compare(harness.permissionReads(), 2)
        }

        function test_developer_mode_flashes_its_note_only_when_turned_on() {
            const page = makePage()
            const row = child(page, "developerModeRow")
            // What it adds here: no Xcode and no simulators on this system.
            compare(notesOf(row), ["Adds coding agents, worktrees, package caches, build artifacts, editor caches, "
                                   + "Android emulators and Docker. Applies to the next scan."])
            mouseClick(row.switchControl)
            verify(harness.scan.developerMode)
            compare(harness.developerModeWrites(), 1)
            verify(row.highlighted)
            tryCompare(row, "highlighted", false, 3000)
            mouseClick(row.switchControl)
            verify(!harness.scan.developerMode)
            verify(!row.highlighted)
        }

        function test_launch_at_login_rows() {
            const page = makePage({ monitoringEnabled: true })
            const row = child(page, "launchAtLoginRow")
            compare(notesOf(row), ["Appears in your desktop\u2019s startup applications.",
                                   "Daily checks run only while Sorvaline is open."])
            mouseClick(row.switchControl)
            compare(harness.loginRegisterCalls(), 1)
            verify(row.checked)
            verify(row.highlighted)
            compare(notesOf(row), ["Appears in your desktop\u2019s startup applications."])
            verify(!child(page, "loginErrorRow").visible)
            verify(!child(page, "approvalRow").visible)
        }

        // A change that went through brings its note forward, in neither scheme in the accent's red, which
        // reads as the error the row shows when the change fails; a change that failed flashes nothing.
        function test_launch_at_login_turned_on_flashes_no_error_colour() {
            const page = makePage()
            const row = child(page, "launchAtLoginRow")
            const note = child(row, "note")
            const seen = []
            note.colorChanged.connect(() => seen.push(note.color))
            mouseClick(row.switchControl)
            verify(row.checked)
            verify(row.highlighted)
            for (const scheme of [Appearance.Light, Appearance.Dark]) {
                Appearance.schemeOverride = scheme
                tryVerify(() => Qt.colorEqual(note.color, Theme.text), 1500,
                          "the note shows " + note.color + " while flashed, not the text colour " + Theme.text)
                verify(!Qt.colorEqual(note.color, Theme.accentText))
            }
            Appearance.schemeOverride = Appearance.Light
            save(page, "settings-launch-at-login-turned-on")
            tryCompare(row, "highlighted", false, 3000)
            for (const color of seen)
                verify(color.r - Math.max(color.g, color.b) < 0.2, "the note turned reddish: " + color)

            const failing = makePage({ loginFails: true })
            const failedRow = child(failing, "launchAtLoginRow")
            mouseClick(failedRow.switchControl)
            verify(child(failing, "loginErrorRow").visible)
            verify(!failedRow.highlighted)
        }

        // Where a clone's build puts the command-line helper, which the page shows above the switch in
        // the command to link it and in the agents' lines: how those wrap sets where the switch stands.
        function test_turning_monitoring_by_a_click_moves_nothing_data() {
            const helper = "/build/libexec/sorvaline/sorvaline"
            return [{ tag: "a short clone path", path: "/tmp/t/s" + helper, lines: 2 },
                    { tag: "a clone in a six-letter user's home", path: "/home/newbie/sorvaline" + helper },
                    { tag: "a clone in a source folder", path: "/home/u/src/sorvaline-clone" + helper },
                    { tag: "a home under /tmp", path: "/tmp/tmp.Xq3vHd8Ke1/home/newbie/sorvaline" + helper, lines: 3 },
                    { tag: "a long clone path", path: "/home/a-rather-long-user-name/projects/tools/sorvaline" + helper },
                    { tag: "a path with a space and a quote", path: "/home/u/Team's Projects/sorvaline" + helper },
                    { tag: "a path that wraps the command past the box's three lines", lines: 4,
                      path: "/home/a-rather-long-user-name/projects/with/a/great/many/nested/folders/inside/it/"
                            + "to/make/the/path/wrap/over/more/lines/than/the/box/shows/sorvaline" + helper }]
        }
        // A click on the Monitoring switch, or on it again, moves nothing on the page, though the launch
        // at login row above it gains a note or loses it: the page keeps its scroll, and the switch stays
        // under the pointer, wherever the clone lies.
        function test_turning_monitoring_by_a_click_moves_nothing(data) {
            const page = makePage({ helperPath: data.path })
            const command = child(page, "linkCommandBox")
            verify(command.text.indexOf(data.path.replace("'", "'\\''")) > 0, command.text)
            if (data.lines !== undefined)
                compare(child(command, "copyBoxText").lineCount, data.lines)
            page.height = 600
            const toggle = child(page, "monitoringRow").switchControl
            const row = child(page, "launchAtLoginRow")
            // Scrolled down, the switch low in the view.
            page.flickable.contentY = toggle.mapToItem(page.flickable.contentItem, 0, 0).y - page.height + 80
            verify(page.flickable.contentY > 0)
            waitForRendering(page)
            const scroll = page.flickable.contentY
            const at = toggle.mapToItem(root, 0, 0).y
            for (const on of [true, false]) {
                mouseClick(toggle)
                compare(page.settings.monitoringEnabled, on)
                compare(notesOf(row).length, on ? 2 : 1)
                waitForRendering(page)
                compare(page.flickable.contentY, scroll, "the page scrolled as monitoring turned " + (on ? "on" : "off"))
                compare(toggle.mapToItem(root, 0, 0).y, at, "the switch moved by " + (toggle.mapToItem(root, 0, 0).y - at))
                if (on && data.lines !== undefined)
                    save(page, "settings-monitoring-turned-on-" + data.lines + "-line-command")
            }
        }

        function test_a_login_item_waiting_for_approval_shows_on_with_its_line() {
            const page = makePage({ loginStatus: "requiresApproval", monitoringEnabled: true })
            const row = child(page, "launchAtLoginRow")
            verify(row.checked)
            verify(child(page, "approvalRow").visible)
            compare(notesOf(row), ["Appears in your desktop\u2019s startup applications.",
                                   "Daily checks run only while Sorvaline is open."])
        }

        function test_a_failed_login_change_shows_the_error_and_the_true_state() {
            const page = makePage({ loginFails: true })
            const row = child(page, "launchAtLoginRow")
            mouseClick(row.switchControl)
            verify(!row.checked)
            verify(!row.switchControl.checked)
            verify(child(page, "loginErrorRow").visible)
            compare(page.settings.loginItemError, "Launch at login could not be changed. Nothing was changed.")
        }

        function test_hour_picker_and_notification_warning() {
            const page = makePage()
            const picker = child(page, "hourPicker")
            compare(picker.choices.length, 24)
            compare(picker.choices[0].label, "00:00")
            compare(picker.choices[23].label, "23:00")
            verify(!picker.comboBox.enabled)
            compare(picker.comboBox.currentText, "10:00")
            harness.answerPermission("denied")
            verify(!child(page, "notificationsOffRow").visible)
            mouseClick(child(page, "monitoringRow").switchControl)
            verify(page.settings.monitoringEnabled)
            verify(picker.comboBox.enabled)
            harness.answerPermission("denied")
            tryCompare(child(page, "notificationsOffRow"), "visible", true)
            picker.comboBox.activated(7)
            compare(page.settings.monitoringHour, 7)
        }

        // WCAG contrast of a colour drawn over an opaque ground.
        function contrast(colour, ground) {
            const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
            const a = colour.a
            const drawn = Qt.rgba(colour.r * a + ground.r * (1 - a), colour.g * a + ground.g * (1 - a),
                                  colour.b * a + ground.b * (1 - a), 1)
            const l1 = luminance(drawn), l2 = luminance(ground)
            return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05)
        }

        function test_a_pickers_list_is_readable_in_both_appearances() {
            const page = makePage()
            page.settings.setMonitoringEnabled(true)
            const combo = child(page, "hourPicker").comboBox
            for (const scheme of ["light", "dark"]) {
                Appearance.schemeOverride = scheme === "light" ? Appearance.Light : Appearance.Dark
                combo.popup.open()
                tryVerify(() => combo.popup.opened)
                // The current row (10:00) is the highlighted one when the list opens.
                waitForRendering(page)
                const list = combo.popup.contentItem
                const ground = combo.popup.background.color
                for (const index of [10, 11]) {
                    const row = list.itemAtIndex(index)
                    verify(row, "row " + index)
                    const fill = row.highlighted ? row.background.color : ground
                    const a = fill.a
                    const drawnFill = Qt.rgba(fill.r * a + ground.r * (1 - a), fill.g * a + ground.g * (1 - a),
                                              fill.b * a + ground.b * (1 - a), 1)
                    const ratio = contrast(row.contentItem.color, drawnFill)
                    verify(ratio >= 4.5, scheme + " row " + index + ": " + ratio.toFixed(2))
                    // The text has the room it needs inside its row.
                    const label = row.contentItem
                    verify(label.visible && label.text !== "", "row " + index + " shows no text")
                    verify(label.height >= label.implicitHeight, "row " + index + " text is " + label.height + " high")
                    verify(label.y >= 0 && label.y + label.implicitHeight <= row.height + 0.5)
                }
                verify(list.itemAtIndex(10).highlighted)
                verify(!list.itemAtIndex(11).highlighted)
                tryVerify(() => shot.settled(combo.popup.background.parent), 5000)
                shot.save(combo.popup.background.parent, "settings-picker-list-" + scheme)
                tryCompare(shot, "saved", true)
                combo.popup.close()
                tryVerify(() => !combo.popup.visible)
            }
        }

        function test_steppers_stop_at_their_bounds() {
            const page = makePage()
            const idle = child(page, "idleDaysRow")
            compare(idle.valueLabel.text, "30 days")
            mouseClick(idle.decrementButton)
            compare(page.settings.idleDays, 29)
            for (let i = 0; i < 30; ++i)
                page.settings.setIdleDays(page.settings.idleDays - 1)
            compare(page.settings.idleDays, 7)
            verify(!idle.decrementButton.enabled)
            page.settings.setIdleDays(365)
            verify(!idle.incrementButton.enabled)
            const stale = child(page, "worktreeDaysRow")
            page.settings.setWorktreeStaleDays(90)
            verify(!stale.incrementButton.enabled)
            page.settings.setWorktreeStaleDays(1)
            verify(!stale.decrementButton.enabled)
        }

        function test_cleanup_without_monitoring_and_rules() {
            const page = makePage()
            verify(child(page, "needsMonitoringRow").visible)
            verify(child(page, "noRulesRow").visible)
            verify(child(page, "needsMonitoringRow").y < child(page, "noRulesRow").y)
            verify(!child(page, "addRuleButton").enabled)
        }

        function test_cleanup_rows_with_rules_and_monitoring_off_can_still_remove() {
            const page = makePage({ rules: 2 })
            const rows = child(page, "cleanupRows")
            verify(!child(page, "noRulesRow").visible)
            verify(!child(page, "addRuleButton").enabled)
            compare(page.settings.cleanupRuleCount, 2)
            const first = child(page, "rule_" + page.settings.cleanupRuleList.data(page.settings.cleanupRuleList.index(0, 0), 257))
            mouseClick(child(first, "removeRule"))
            compare(page.settings.cleanupRuleCount, 1)
            verify(rows)
        }

        function test_editor_enablement_table() {
            const page = makePage({ monitoringEnabled: true })
            mouseClick(child(page, "addRuleButton"))
            const rows = child(page, "cleanupRows")
            verify(rows.editorShown)
            const add = child(page, "addButton")
            // Developer mode off: exactly the three app sources.
            verify(findChild(page, "source_claudeDesktop"))
            verify(findChild(page, "source_cursor"))
            verify(findChild(page, "source_localModels"))
            verify(!findChild(page, "source_xcode"))
            verify(!add.enabled)
            mouseClick(child(page, "source_cursor"))
            verify(add.enabled)
            mouseClick(child(page, "source_cursor"))
            verify(!add.enabled)
            // Developer mode on: ten, never Docker or System Data, and no Xcode or simulators on this system.
            harness.scan.developerMode = true
            waitForRendering(page)
            verify(findChild(page, "source_worktrees"))
            verify(findChild(page, "source_android"))
            verify(!findChild(page, "source_docker"))
            verify(!findChild(page, "source_systemData"))
            verify(!findChild(page, "source_xcode"))
            verify(!findChild(page, "source_simulators"))
            compare(child(page, "editorSources").parent.sources.map(s => s.id),
                    ["claudeDesktop", "cursor", "localModels", "claudeCode", "codex", "packageCaches",
                     "buildArtifacts", "editors", "android", "worktrees"])
            save(page, "settings-editor-developer-mode")
            mouseClick(child(page, "source_worktrees"))
            verify(add.enabled)
            // Switched off while the editor is open: the ticked source is no longer offered.
            harness.scan.developerMode = false
            waitForRendering(page)
            verify(!child(page, "addButton").enabled)
            save(page, "settings-editor")
        }

        function test_adding_a_rule_appends_flashes_and_closes() {
            const page = makePage({ monitoringEnabled: true, rules: 1 })
            const rows = child(page, "cleanupRows")
            mouseClick(child(page, "addRuleButton"))
            const days = child(page, "editorDays")
            compare(days.valueLabel.text, "30 days")
            compare(child(page, "editorSize").comboBox.currentText, "Any size")
            mouseClick(child(page, "source_localModels"))
            mouseClick(child(page, "addButton"))
            compare(page.settings.cleanupRuleCount, 2)
            verify(!rows.editorShown)
            const id = page.settings.lastCleanupRuleID
            compare(rows.freshRule.value, id)
            const row = child(page, "rule_" + id)
            verify(row.isFresh)
            compare(row.sourceNames, "Local Models")
            compare(row.summary, "Unused for 30 days or more, any size")
            tryCompare(row, "isFresh", false, 2000)
            // A refused rule leaves the list alone and flashes nothing.
            rows.addRule(["cursor"], 3, 0)
            compare(page.settings.cleanupRuleCount, 2)
            compare(rows.freshRule.value, undefined)
        }

        // The editor's Cancel and Add by the keys give them back to "Add rule", which opened it, not to
        // whatever stands nearest where the editor's buttons were, in another section.
        function test_the_editors_buttons_give_the_keys_back_to_add_rule_data() {
            return [{ tag: "Cancel", button: "cancelButton", rules: 0 }, { tag: "Add", button: "addButton", rules: 1 }]
        }
        function test_the_editors_buttons_give_the_keys_back_to_add_rule(data) {
            const page = makePage({ monitoringEnabled: true })
            const rows = child(page, "cleanupRows")
            const add = child(page, "addRuleButton")
            add.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(rows.editorShown)
            child(page, "source_localModels").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            child(page, data.button).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(!rows.editorShown)
            compare(page.settings.cleanupRuleCount, data.rules)
            verify(add.activeFocus, "the keys are on " + root.Window.activeFocusItem)
        }

        function test_turning_monitoring_off_hides_the_editor_and_on_brings_it_back() {
            const page = makePage({ monitoringEnabled: true })
            const rows = child(page, "cleanupRows")
            mouseClick(child(page, "addRuleButton"))
            verify(rows.editorShown)
            page.settings.setMonitoringEnabled(false)
            verify(!rows.editorShown)
            verify(rows.isAdding)
            verify(!child(page, "addRuleButton").enabled)
            page.settings.setMonitoringEnabled(true)
            verify(rows.editorShown)
        }

        function test_copy_box_copies_the_whole_text_and_answers() {
            const page = makePage()
            harness.setClipboardText("something else")
            const box = child(page, "linkCommandBox")
            verify(box.text.startsWith("sudo mkdir -p /usr/local/bin && sudo ln -sf '"))
            verify(box.text.endsWith("' /usr/local/bin/sorvaline"))
            // The highlight's end is recorded as it happens: a busy machine may look only after "Copied"
            // has gone too.
            const flashEnds = []
            box.feedback.flashingChanged.connect(() => {
                if (!box.feedback.flashing)
                    flashEnds.push({ copied: box.feedback.copied, text: box.copyButton.text })
            })
            mouseClick(box.copyButton)
            compare(harness.clipboardText(), box.text)
            compare(box.copyButton.text, "Copied")
            verify(box.feedback.flashing)
            tryCompare(box.copyButton, "text", "Copy", 10000)
            compare(flashEnds, [{ copied: true, text: "Copied" }], "the highlight ends before the answer")
        }

        // Where the box's text breaks: the index of the last character of each line but the last.
        function lineEnds(shown) {
            const ends = []
            for (let i = 0; i + 1 < shown.length; ++i) {
                if (shown.positionToRectangle(i + 1).y > shown.positionToRectangle(i).y)
                    ends.push(i)
            }
            return ends
        }

        function test_a_command_wraps_only_between_its_words_data() {
            // Widths relative to the quoted path's own width: a little more, a lot more, less.
            return [{ tag: "path fits with room for little else", extra: 30 },
                    { tag: "path fits beside other words", extra: 160 },
                    { tag: "path wider than the box", extra: -60 }]
        }
        function test_a_command_wraps_only_between_its_words(data) {
            const path = "'/home/someone/Applications/Sorvaline Beta/libexec/sorvaline-helper'"
            const command = "sudo mkdir -p /usr/local/bin && sudo ln -sf " + path + " /usr/local/bin/sorvaline"
            pathMetrics.text = path
            const framed = createTemporaryObject(copyBoxComponent, root)
            const box = framed.box
            box.text = command
            const shown = child(box, "copyBoxText")
            const fill = child(box, "copyBoxFill")
            // The text's width is the box's less the button, the gap and the padding.
            box.width = Math.ceil(pathMetrics.advanceWidth) + data.extra + (box.width - shown.width)
            waitForRendering(box)
            const quoteStart = command.indexOf("'")
            const quoteEnd = command.lastIndexOf("'")
            const pathFits = pathMetrics.advanceWidth <= shown.width
            // Each line's end as the command's own character: a break put inside a word is none of them.
            const ends = lineEnds(shown).map(end => SettingsTexts.commandBetween(command, shown.font, shown.width, 0, end + 1).length - 1)
            verify(ends.length >= 1, "the command takes several lines")
            for (const end of ends) {
                const insidePath = end >= quoteStart && end < quoteEnd
                if (insidePath && !pathFits)
                    continue
                verify(!insidePath, "a line ends inside the quoted path, after \"" + command.substring(quoteStart, end + 1) + "\"")
                compare(command[end], " ", "a line ends after \"" + command.substring(0, end + 1) + "\"")
            }
            if (!pathFits)
                verify(ends.some(end => end >= quoteStart && end < quoteEnd), "the wide path breaks where it must")
            // Nothing spills out of the box, and every line shows.
            verify(shown.contentWidth <= shown.width + 0.5, shown.contentWidth + " > " + shown.width)
            verify(fill.height >= shown.contentHeight + 16)
            compare(box.text, command)
            if (data.extra === 30) {
                for (const scheme of ["light", "dark"]) {
                    Appearance.schemeOverride = scheme === "light" ? Appearance.Light : Appearance.Dark
                    tryVerify(() => shot.settled(framed), 5000)
                    shot.save(framed, "settings-command-wrapped-" + scheme)
                    tryCompare(shot, "saved", true)
                }
            }
        }

        function test_copying_a_selection_across_lines_takes_the_commands_spaces() {
            const command = "sudo ln -sf '/opt/Sorvaline/libexec/sorvaline-helper' /usr/local/bin/sorvaline"
            const box = createTemporaryObject(copyBoxComponent, root).box
            box.text = command
            box.width = 260
            const shown = child(box, "copyBoxText")
            waitForRendering(box)
            verify(lineEnds(shown).length >= 1, "one line " + shown.width + " wide")
            harness.setClipboardText("something else")
            shown.forceActiveFocus()
            shown.selectAll()
            keySequence(StandardKey.Copy)
            compare(harness.clipboardText(), command)
            // The command's tail ends the shown text too, whatever breaks came before it.
            shown.select(5, shown.text.length - 4)
            keySequence(StandardKey.Copy)
            compare(harness.clipboardText(), command.substring(5, command.length - 4))
        }

        // Run where the desktop has a primary selection (under X11); offscreen has none.
        function test_a_mouse_selection_across_lines_fills_the_primary_selection_with_spaces() {
            if (!harness.hasSelection())
                skip("this platform has no primary selection")
            const command = "sudo ln -sf '/opt/Sorvaline/libexec/sorvaline-helper' /usr/local/bin/sorvaline"
            const box = createTemporaryObject(copyBoxComponent, root).box
            box.text = command
            box.width = 260
            const shown = child(box, "copyBoxText")
            waitForRendering(box)
            verify(lineEnds(shown).length >= 1)
            // The shown text may hold breaks of its own: the selection runs over all of it.
            const last = shown.positionToRectangle(shown.text.length - 1)
            mousePress(shown, 1, 4)
            mouseMove(shown, shown.width / 2, last.y + last.height / 2)
            mouseMove(shown, last.x + last.width + 4, last.y + last.height / 2)
            mouseRelease(shown, last.x + last.width + 4, last.y + last.height / 2)
            compare(shown.selectionStart, 0)
            compare(shown.selectionEnd, shown.text.length)
            tryVerify(() => harness.selectionText() === command, 2000, "selection: " + harness.selectionText())
        }

        // Cursor's setup text in a narrow window, as at 760 pixels: the "command" line wraps, and what it wraps
        // onto keeps the JSON's indent, also where the path alone is wider than the box and breaks; a copy,
        // whole or in part, takes the JSON's own characters.
        function test_the_cursor_json_keeps_its_indent_where_it_wraps_data() {
            return [{ tag: "a path as wide as its line", helper: "/opt/sorvaline/libexec/sorvaline/sorvaline", share: 1 },
                    { tag: "a path wider than the box", helper: "/home/someone/projects/sorvaline/build/libexec/sorvaline/sorvaline",
                      share: 0.6 }]
        }
        function test_the_cursor_json_keeps_its_indent_where_it_wraps(data) {
            const helper = data.helper
            const page = makePage({ helperPath: helper })
            const boxes = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    if (item.children[i].objectName === "agentBox")
                        boxes.push(item.children[i])
                    walk(item.children[i])
                }
            }
            walk(child(page, "agentsSection"))
            const box = boxes[2]
            const json = box.text
            const shown = child(box, "copyBoxText")
            // As wide as the path's own line with its indent, too narrow for the key before it; or narrower
            // than the path.
            pathMetrics.text = "      \"" + helper + "\","
            const target = Math.ceil(pathMetrics.advanceWidth * data.share) + 8
            for (let round = 0; round < 3 && Math.abs(shown.width - target) > 1; ++round) {
                page.width += target - shown.width
                waitForRendering(page)
            }
            tryVerify(() => shown.text.split("\n").length > json.split("\n").length, 3000,
                      "the JSON does not wrap at " + shown.width + ": " + shown.text)
            const indentOf = line => line.length - line.replace(/^\s+/, "").length
            const jsonLines = json.split("\n")
            // The layout breaks no line further: every line shows as the box chose it.
            compare(shown.lineCount, shown.text.split("\n").length, "the layout broke a line of\n" + shown.text)
            // Each shown line starts within a line of the JSON and has that line's indent.
            let lineStart = 0
            for (const line of shown.text.split("\n")) {
                const at = SettingsTexts.commandBetween(json, shown.font, shown.width, 0, lineStart).length
                const jsonLine = json.substring(json.lastIndexOf("\n", at - 1) + 1).split("\n")[0]
                compare(indentOf(line), indentOf(jsonLine), "\"" + line + "\" shows a part of \"" + jsonLine + "\"")
                lineStart += line.length + 1
            }
            if (data.share < 1) {
                // A stretch across a break inside the path copies the path's characters alone.
                const breakAt = shown.text.indexOf("/\n") + 1
                verify(breakAt > 0, shown.text)
                shown.select(breakAt - 3, breakAt + 9)
                const copied = SettingsTexts.commandBetween(json, shown.font, shown.width, breakAt - 3, breakAt + 9)
                verify(helper.indexOf(copied) >= 0, "\"" + copied + "\" is not a part of the path")
                shown.deselect()
            }
            // Each shown line is a line of the JSON or continues one, at the JSON line's own indent; where
            // only spaces became breaks, the lines read back as the JSON's.
            let next = 0
            let current = ""
            for (const line of data.share < 1 ? [] : shown.text.split("\n")) {
                if (next < jsonLines.length && jsonLines[next].startsWith(line.replace(/\s+$/, "")) && indentOf(line) === indentOf(jsonLines[next])
                        && (current === "" || current.replace(/\s+$/, "") === jsonLines[next - 1].replace(/\s+$/, ""))) {
                    current = line
                    ++next
                    continue
                }
                compare(indentOf(line), indentOf(jsonLines[next - 1]), "\"" + line + "\" continues \"" + jsonLines[next - 1] + "\"")
                current += " " + line.replace(/^\s+/, "")
            }
            if (data.share === 1)
                compare(next, jsonLines.length)
            verify(shown.contentWidth <= shown.width + 0.5, shown.contentWidth + " > " + shown.width)

            harness.setClipboardText("something else")
            shown.forceActiveFocus()
            shown.selectAll()
            keySequence(StandardKey.Copy)
            compare(harness.clipboardText(), json)
            // From the wrapped line's key to the end of its path: the space, not the shown break and indent.
            const key = shown.text.indexOf("\"command\":")
            const pathEnd = shown.text.indexOf("\",", key + 11) + 1
            shown.select(key, pathEnd)
            keySequence(StandardKey.Copy)
            const jsonKey = json.indexOf("\"command\":")
            compare(harness.clipboardText(), json.substring(jsonKey, json.indexOf("\",", jsonKey + 11) + 1))
            shown.deselect()
            for (const scheme of ["light", "dark"]) {
                Appearance.schemeOverride = scheme === "light" ? Appearance.Light : Appearance.Dark
                tryVerify(() => shot.settled(box), 5000)
                shot.save(box, "settings-cursor-json-wrapped-" + (data.share < 1 ? "wide-path-" : "") + scheme)
                tryCompare(shot, "saved", true)
            }
            Appearance.schemeOverride = Appearance.FollowDesktop
        }

        function test_agent_boxes() {
            const page = makePage()
            const boxes = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    if (item.children[i].objectName === "agentBox")
                        boxes.push(item.children[i])
                    walk(item.children[i])
                }
            }
            walk(child(page, "agentsSection"))
            compare(boxes.length, 3)
            verify(boxes[0].text.startsWith("claude mcp add sorvaline -- '"))
            verify(boxes[1].text.startsWith("codex mcp add sorvaline -- '"))
            verify(boxes[2].text.startsWith("{\n  \"mcpServers\": {"))
            compare(boxes[0].lineLimit, 3)
            compare(boxes[2].lineLimit, 0)
            mouseClick(child(page, "mcpCleanRow").switchControl)
            compare(harness.writes(), ["mcpCleanEnabled=true"])
        }

        function test_export_button_states() {
            const empty = makePage()
            const emptyRows = child(empty, "dataRows")
            verify(!emptyRows.exportButton.enabled)
            verify(child(empty, "emptyLogNote").visible)

            const cancelled = makePage({ logHasContent: true })
            const rows = child(cancelled, "dataRows")
            verify(rows.exportButton.enabled)
            verify(!child(cancelled, "emptyLogNote").visible)
            mouseClick(rows.exportButton)
            compare(rows.exportButton.text, "Export Deletion Log…")
            verify(!child(cancelled, "exportMessage").visible)

            const saved = makePage({ logHasContent: true, saveTo: "log.csv" })
            const savedRows = child(saved, "dataRows")
            mouseClick(savedRows.exportButton)
            verify(harness.savedFileExists("log.csv"))
            compare(savedRows.exportButton.text, "Exported")
            compare(child(saved, "exportMessage").text, "Deletion log saved.")
            verify(child(saved, "exportMessage").visible)
        }

        function test_crash_toggle_follows_the_configuration() {
            const plain = makePage()
            const row = child(plain, "crashRow")
            verify(!row.switchControl.enabled)
            compare(notesOf(row), ["Crash reporting is not set up in this build."])

            const configured = makePage({ crashConfigured: true })
            const crash = child(configured, "crashRow")
            verify(crash.switchControl.enabled)
            mouseClick(crash.switchControl)
            verify(configured.settings.crashReportsEnabled)
            compare(harness.crashCalls(), ["start"])
            verify(crash.highlighted)
            mouseClick(crash.switchControl)
            compare(harness.crashCalls(), ["start", "stop"])
            const github = child(configured, "githubRow")
            mouseClick(github.switchControl)
            verify(!configured.settings.githubMergeCheckEnabled)
            verify(!github.highlighted)
        }

        function test_support_buttons_compose_each_kind_once() {
            const page = makePage()
            mouseClick(child(page, "supportButton0"))
            compare(composed, [0])
            mouseClick(child(page, "supportButton1"))
            compare(composed, [0, 1])
            compare(child(page, "supportButton0").text, "Report a Problem…")
            compare(child(page, "supportButton1").text, "Suggest a Feature…")
        }

        function test_setting_label_notes() {
            const bare = createTemporaryQmlObject("import Sorvaline; SettingLabel { width: 300; title: 'Title' }", root)
            compare(notesOf(bare).length, 0)
            const label = createTemporaryQmlObject(
                "import Sorvaline; SettingLabel { width: 120; title: 'T'; notes: ['A note long enough to need more than one line here'] }", root)
            const note = findChild(label, "note")
            compare(note.color, Theme.textSecondary)
            verify(note.lineCount > 1)
            verify(!note.truncated)
            Motion.reduceMotion = true
            label.highlighted = true
            tryCompare(note, "color", Theme.accentText, 500)
        }

        function test_copying_again_restarts_the_copied_time() {
            const page = makePage()
            const box = child(page, "linkCommandBox")
            mouseClick(box.copyButton)
            // The time is what is checked: copied again late in the first copy's two seconds, the
            // confirmation runs two seconds from the second copy.
            wait(1500)
            const againAt = Date.now()
            mouseClick(box.copyButton)
            verify(box.feedback.copied)
            tryCompare(box.feedback, "copied", false, 5000)
            verify(Date.now() - againAt >= 1990, "confirmed for " + (Date.now() - againAt) + " ms")
        }

        function test_screenshot_of_a_working_setup() {
            const page = makePage({ monitoringEnabled: true, monitoringHour: 7, rules: 2, loginStatus: "enabled",
                                    logHasContent: true, crashConfigured: true })
            harness.answerPermission("denied")
            tryCompare(child(page, "notificationsOffRow"), "visible", true)
            save(page, "settings-working")
        }
    }
}
