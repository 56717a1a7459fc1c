pragma Singleton
import QtQuick

// Where an item stands among the window's items, for the helpers that follow the keys.
QtObject {
    // Whether `inner` lies somewhere inside `outer`.
    function encloses(outer, inner) {
        for (let at = inner ? inner.parent : null; at; at = at.parent) {
            if (at === outer)
                return true
        }
        return false
    }
}
