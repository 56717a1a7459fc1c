import QtQuick

// The thin bucket stripe along a row's leading edge; nothing for an item without a bucket part.
Rectangle {
    property var item: ({})
    width: 3
    radius: 4
    visible: (item.stripeColor ?? "") !== ""
    color: visible ? item.stripeColor : "transparent"
    Accessible.ignored: true
}
