import QtQuick

// Where local files and folders may be dropped, any number at once, handed on in drop order. A drag carrying
// anything else (a web address, text, an empty list) is refused, so the pointer tells it cannot land here.
DropArea {
    id: root

    // `position` is the drop point in this area's coordinates.
    signal filesDropped(var urls, point position)

    onEntered: drag => drag.accepted = drag.hasUrls && drag.urls.length > 0
                                       && drag.urls.every(url => url.toString().startsWith("file:"))
    onDropped: drop => {
        root.filesDropped(drop.urls, Qt.point(drop.x, drop.y))
        drop.accept(Qt.CopyAction)
    }
}
