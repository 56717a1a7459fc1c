import QtQuick
import QtQml.Models
import QtQuick.Controls as Controls
import Sorvaline

// The application's one window: its menu bar with the commands and their shortcuts over the root view.
// Closing it only hides it; the delegate decides whether the application goes on.
Controls.ApplicationWindow {
    id: window

    required property AppDelegate delegate
    required property WindowState windowState
    readonly property AppModel model: delegate.model

    // The shown page first, then the application, as desktop windows name themselves.
    title: rootView.navigationTitle !== "" ? rootView.navigationTitle + " \u2014 " + delegate.text("Sorvaline")
                                            : delegate.text("Sorvaline")
    minimumWidth: 760
    minimumHeight: 520
    width: 1040
    height: 700
    color: Theme.bg
    // The stock controls (the menu bar and its menus, tooltips, scroll bars) draw from the palette:
    // it follows the window's appearance so they do too.
    palette.window: Theme.surface
    palette.windowText: Theme.text
    palette.base: Theme.surfaceRaised
    palette.alternateBase: Theme.surfaceSubtle
    palette.text: Theme.text
    palette.button: Theme.surface
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.inkOnAccent
    palette.placeholderText: Theme.textTertiary
    palette.toolTipBase: Theme.surfaceRaised
    palette.toolTipText: Theme.text
    palette.mid: Theme.textQuaternary
    palette.dark: Theme.textTertiary

    menuBar: WindowMenuBar {
        id: windowMenuBar
        // Alt held over the window shows the menu titles' letters for Alt.
        altHeld: InputWatch.altHeld && window.active
        keysInSheet: rootView.keeper.keysInSheet
        Controls.Menu {
            title: window.delegate.text("File")
            delegate: ShortcutMenuItem {}
            Controls.Action {
                id: scanCommand
                objectName: "command.scan"
                text: window.delegate.text("Scan")
                shortcut: "Ctrl+R"
                enabled: window.model.canStartScan
                onTriggered: window.delegate.scanCommand()
            }
            Controls.MenuSeparator {}
            Controls.Action {
                id: settingsCommand
                objectName: "command.settings"
                text: window.delegate.text("Settings")
                shortcut: "Ctrl+,"
                onTriggered: {
                    window.delegate.settingsCommand()
                    rootView.keysFollowSectionCommand()
                }
            }
            Controls.Action {
                id: updatesCommand
                objectName: "command.updates"
                text: window.delegate.updatesTitle()
                enabled: window.delegate.updates.commandEnabled
                onTriggered: window.delegate.checkForUpdatesCommand()
            }
            Controls.MenuSeparator {}
            Controls.Action {
                id: quitCommand
                objectName: "command.quit"
                text: window.delegate.text("Quit")
                shortcut: StandardKey.Quit
                onTriggered: window.delegate.requestQuit()
            }
        }
        Controls.Menu {
            id: viewMenu
            title: window.delegate.text("View")
            delegate: ShortcutMenuItem {}
            Instantiator {
                id: sectionCommands
                model: window.delegate.sectionCommandCount
                delegate: ShortcutMenuItem {
                    required property int index
                    action: Controls.Action {
                        objectName: "command.section." + (index + 1)
                        text: window.delegate.sectionTitle(index + 1)
                        shortcut: "Ctrl+" + (index + 1)
                        onTriggered: {
                            window.delegate.showSectionCommand(index + 1)
                            rootView.keysFollowSectionCommand()
                        }
                    }
                }
                onObjectAdded: (index, object) => viewMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => viewMenu.removeItem(object)
            }
        }
        Controls.Menu {
            title: window.delegate.text("Help")
            delegate: ShortcutMenuItem {}
            Controls.Action {
                id: whatsNewCommand
                objectName: "command.whatsNew"
                text: window.delegate.whatsNewTitle()
                enabled: window.model.canShowWhatsNew
                onTriggered: window.delegate.whatsNewCommand()
            }
            Controls.MenuSeparator {}
            Controls.Action {
                id: reportProblemCommand
                objectName: "command.reportProblem"
                text: window.delegate.text("Report a Problem\u2026")
                onTriggered: window.delegate.supportCommand(0)
            }
            Controls.Action {
                id: suggestFeatureCommand
                objectName: "command.suggestFeature"
                text: window.delegate.text("Suggest a Feature\u2026")
                onTriggered: window.delegate.supportCommand(1)
            }
        }
    }

    // Runs a menu command by its name ("scan", "settings", "section.3", "quit", ...) as the menu would;
    // false when there is no such enabled command.
    function trigger(name) {
        const commands = { scan: scanCommand, settings: settingsCommand, updates: updatesCommand, quit: quitCommand,
                           whatsNew: whatsNewCommand, reportProblem: reportProblemCommand,
                           suggestFeature: suggestFeatureCommand }
        let command = commands[name]
        if (name.startsWith("section.")) {
            const item = sectionCommands.objectAt(Number(name.substring(8)) - 1)
            command = item ? item.action : undefined
        }
        if (!command || !command.enabled)
            return false
        command.trigger()
        return true
    }
    // Which page the section shows, for the program's own check.
    function pageReport() {
        const detail = rootView.detail
        return detail.pageType + (detail.hasPage ? " shown" : " not in this build")
    }

    // The keys that steer an open menu show no ring on the page behind it.
    Binding { target: InputWatch; property: "menuOpen"; value: windowMenuBar.menuOpen }

    RootView {
        id: rootView
        objectName: "root"
        anchors.fill: parent
        model: window.model
        windowState: window.windowState
    }

    // How a check for updates the user asked for ended.
    WindowSheet {
        id: updateOutcomeSheet
        objectName: "updateOutcomeSheet"
        windowState: window.windowState
        typeName: "UpdateOutcomeSheet"
        shown: window.delegate.updates.hasOutcome
        properties: ({ message: window.delegate.updates.outcomeMessage, detail: window.delegate.updates.outcomeDetail })
        onDismissed: window.delegate.updates.dismissOutcome()
    }
    Connections {
        target: updateOutcomeSheet.content as UpdateOutcomeSheet
        function onDone() { window.delegate.updates.dismissOutcome() }
    }

    onClosing: close => {
        close.accepted = true
        Qt.callLater(window.delegate.windowClosed)
    }
}
