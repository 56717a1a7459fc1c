import QtQuick
import QtTest
import Sorvaline
import "../quick"

// The stand-alone access screen and the window's two sheets: what they show, what their buttons
// report, and screenshots in light and dark.
Item {
    id: root
    width: 760
    height: 600

    TestCase {
        id: test
        name: "Sheets"
        when: windowShown
        width: 760
        height: 600

        Component { id: accessScreenComponent; FullDiskAccessScreen { width: 760; height: 520 } }
        Component { id: mailComponent; MailFallbackSheet {} }
        Component { id: whatsNewComponent; WhatsNewSheet {} }
        Screenshot { id: shot }
        SignalSpy { id: spyA }
        SignalSpy { id: spyB }
        SignalSpy { id: spyC }

        function init() {
            Appearance.schemeOverride = Appearance.Light
            Motion.reduceMotion = true
        }
        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
            Motion.reduceMotion = Theme.desktopReducesMotion
            for (const spy of [spyA, spyB, spyC]) {
                spy.clear()
                spy.target = null
                spy.signalName = ""
            }
        }
        function click(item) {
            // Laid out before it is pointed at.
            tryVerify(() => item.width > 0)
            waitForItemPolished(item.parent)
            mouseClick(item, item.width / 2, item.height / 2)
        }
        function save(item, name) {
            tryVerify(() => shot.settled(item), 5000)
            verify(shot.save(item, name))
            tryVerify(() => shot.saved, 3000)
        }

        function test_access_screen_reports_skip_and_open_settings() {
            const screen = createTemporaryObject(accessScreenComponent, root)
            spyA.target = screen
            spyA.signalName = "skip"
            spyB.target = screen
            spyB.signalName = "openSettings"
            verify(!findChild(screen, "stepIndicator").visible)
            verify(!findChild(screen, "note").visible)
            const skip = findChild(screen, "button0")
            const open = findChild(screen, "button1")
            compare(skip.text, "Skip for now")
            compare(open.text, "Open Settings")
            click(skip)
            compare([spyA.count, spyB.count], [1, 0])
            click(open)
            compare([spyA.count, spyB.count], [1, 1])
            // Other actions do nothing here.
            screen.perform({ kind: "next", send: false })
            screen.perform({ kind: "chooseCrashReports", send: true })
            compare([spyA.count, spyB.count], [1, 1])
            verify(screen.pressPrimary())
            compare(spyB.count, 2)
        }

        function test_mail_sheet_shows_only_the_diagnostics_and_confirms_copies() {
            const message = fixtures.supportMessage()
            const sheet = createTemporaryObject(mailComponent, root, { message: message })
            spyA.target = sheet
            spyA.signalName = "copyAddress"
            spyB.target = sheet
            spyB.signalName = "copyDetails"
            spyC.target = sheet
            spyC.signalName = "done"
            compare(sheet.width, 440)
            const shown = findChild(sheet, "diagnostics").text
            verify(shown.startsWith("App: Sorvaline 1.2.0"))
            verify(shown.indexOf("--") < 0)
            verify(message.body.indexOf(shown) > 0)
            verify(message.body.length > shown.length)
            compare(findChild(sheet, "address").text, SheetTexts.supportAddress)

            const copyAddress = findChild(sheet, "copyAddress")
            const copyDetails = findChild(sheet, "copyDetails")
            click(copyAddress)
            compare(spyA.count, 1)
            compare(copyAddress.text, "Copied")
            compare(copyDetails.text, "Copy Details")
            click(copyDetails)
            compare(spyB.count, 1)
            compare(copyAddress.text, "Copy Address")
            compare(copyDetails.text, "Copied")
            tryCompare(copyDetails, "text", "Copy Details", 3000)

            click(findChild(sheet, "done"))
            compare(spyC.count, 1)
        }

        function test_mail_sheet_keeps_copied_while_pressed_again() {
            const sheet = createTemporaryObject(mailComponent, root, { message: fixtures.supportMessage() })
            const copyAddress = findChild(sheet, "copyAddress")
            click(copyAddress)
            // The time is what is checked: pressed again late in the first press's two seconds, the
            // confirmation runs two seconds from the second press.
            wait(1500)
            const againAt = Date.now()
            click(copyAddress)
            compare(copyAddress.text, "Copied")
            tryCompare(copyAddress, "text", "Copy Address", 5000)
            verify(Date.now() - againAt >= 1990, "confirmed for " + (Date.now() - againAt) + " ms")
        }

        function test_mail_sheet_long_line_wraps_inside() {
            const longBody = "a\n--\nApp: " + "x".repeat(400)
            const sheet = createTemporaryObject(mailComponent, root, { message: { subject: "s", body: longBody } })
            compare(sheet.width, 440)
            const diagnostics = findChild(sheet, "diagnostics")
            tryVerify(() => diagnostics.lineCount > 1)
            verify(diagnostics.width <= 440 - 48 - 24)
        }

        function test_whats_new_header_notes_and_question() {
            const sheet = createTemporaryObject(whatsNewComponent, root,
                                                { presentation: fixtures.whatsNew("1.1.0", true) })
            spyA.target = sheet
            spyA.signalName = "answerCrash"
            spyB.target = sheet
            spyB.signalName = "continueRequested"
            compare(sheet.width, 460)
            compare(findChild(sheet, "title").text, "What\u2019s new in Sorvaline 1.2")
            const from = findChild(sheet, "updatedFrom")
            verify(from.visible)
            compare(from.text, "You updated from 1.1.0")
            compare(findChild(sheet, "noteTitle0").text, "A calmer first launch")
            compare(findChild(sheet, "noteTitle2").text, "This page, in your language")
            const question = findChild(sheet, "crashQuestion")
            verify(question.visible)
            const buttons = findChild(sheet, "crashButtons")
            const dontSend = findChild(buttons, "button0")
            const send = findChild(buttons, "button1")
            compare(dontSend.text, "Don\u2019t Send")
            compare(send.text, "Send")
            compare(dontSend.width, 120)
            compare(send.width, 120)
            click(send)
            compare(spyA.count, 1)
            compare(spyA.signalArguments[0][0], true)
            click(dontSend)
            compare(spyA.signalArguments[1][0], false)
            compare(spyB.count, 0)

            // The shell clears the question; the sheet stays and the block fades out.
            const tall = sheet.height
            sheet.presentation = fixtures.whatsNew("1.1.0", false)
            // Waited for as a state: on a busy machine the fade and the new height take their time.
            tryVerify(() => !question.visible && sheet.height < tall, 20000,
                      "the question shows: " + question.visible + ", the sheet " + sheet.height + " of " + tall)
            click(findChild(sheet, "continue"))
            compare(spyB.count, 1)
            compare(spyA.count, 2)
        }

        function test_whats_new_from_the_menu_has_no_updated_line() {
            const sheet = createTemporaryObject(whatsNewComponent, root, { presentation: fixtures.whatsNew("", false) })
            verify(!findChild(sheet, "updatedFrom").visible)
            verify(!findChild(sheet, "crashQuestion").visible)
        }

        function test_screenshots_data() {
            return [{ tag: "light", scheme: Appearance.Light }, { tag: "dark", scheme: Appearance.Dark }]
        }
        function test_screenshots(data) {
            Appearance.schemeOverride = data.scheme
            save(createTemporaryObject(accessScreenComponent, root), "access-screen-" + data.tag)
            const mail = createTemporaryObject(mailComponent, root, { message: fixtures.supportMessage() })
            save(mail, "mail-fallback-" + data.tag)
            click(findChild(mail, "copyAddress"))
            save(mail, "mail-fallback-copied-" + data.tag)
            mail.destroy()
            const asking = createTemporaryObject(whatsNewComponent, root, { presentation: fixtures.whatsNew("1.1.0", true) })
            save(asking, "whats-new-question-" + data.tag)
            asking.destroy()
            save(createTemporaryObject(whatsNewComponent, root, { presentation: fixtures.whatsNew("", false) }),
                 "whats-new-menu-" + data.tag)
        }
    }
}
