import QtQuick
import Sorvaline

// The Automatic cleanup section: notes, the rules, and either "Add rule" or the editor. Rules are
// stored only through the view model; the open editor and the fresh-rule highlight are view state.
Column {
    id: rows

    required property SettingsViewModel settings
    property bool developerMode: false
    property bool isAdding: false
    readonly property alias freshRule: freshRule
    readonly property bool editorShown: isAdding && settings.monitoringEnabled

    width: parent ? parent.width : 0

    TransientValue { id: freshRule; duration: 900 }

    function addRule(sources, days, bytes) {
        const before = rows.settings.cleanupRuleCount
        rows.settings.addCleanupRule(sources, days, bytes)
        // Only a rule that was really added flashes; a refused one leaves the last rule alone.
        if (rows.settings.cleanupRuleCount > before)
            freshRule.show(rows.settings.lastCleanupRuleID)
        rows.isAdding = false
    }

    // The keys of the closing editor go back to "Add rule", which opened it, rather than to whatever
    // stands nearest where the editor's buttons were, in another section.
    function closeEditor(close) {
        const hadKeys = ItemTree.encloses(editorLoader, rows.Window.activeFocusItem)
        close()
        if (hadKeys && !rows.editorShown && addRuleButton.enabled)
            addRuleButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    SettingsRow {
        objectName: "needsMonitoringRow"
        first: true
        visible: !rows.settings.monitoringEnabled
        Row {
            spacing: 6
            width: parent.width
            Symbol { symbol: "info.circle"; tint: Theme.textSecondary; size: 13; y: 1 }
            ThemedText {
                width: parent.width - 19
                text: rows.settings.cleanupNeedsMonitoringNote
                style: "subheadline"
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }
    SettingsRow {
        objectName: "noRulesRow"
        first: rows.settings.monitoringEnabled
        visible: rows.settings.cleanupRuleCount === 0
        SettingsFooter {
            width: parent.width
            text: Texts.text("No rules. Nothing runs automatically.")
        }
    }
    Repeater {
        id: ruleRepeater
        objectName: "ruleRepeater"
        model: rows.settings.cleanupRuleList
        CleanupRuleRow {
            required property string ruleID
            required sourceNames
            required summary
            required property int index
            objectName: "rule_" + ruleID
            first: index === 0 && rows.settings.monitoringEnabled
            isFresh: rows.freshRule.value === ruleID
            onRemove: rows.settings.removeCleanupRule(ruleID)
        }
    }
    Loader {
        id: editorLoader
        objectName: "editorLoader"
        width: rows.width
        active: rows.editorShown
        visible: active
        sourceComponent: CleanupRuleEditor {
            sources: SettingsTexts.offerableSources(rows.developerMode)
            onAdd: (sources, days, bytes) => rows.closeEditor(() => rows.addRule(sources, days, bytes))
            onCancel: rows.closeEditor(() => rows.isAdding = false)
        }
    }
    SettingsRow {
        objectName: "addRuleRow"
        visible: !rows.editorShown
        PressButton {
            id: addRuleButton
            objectName: "addRuleButton"
            kind: PressButton.Kind.Secondary
            text: Texts.text("Add rule")
            enabled: rows.settings.monitoringEnabled
            onClicked: rows.isAdding = true
        }
    }
}
