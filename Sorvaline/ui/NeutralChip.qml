import QtQuick
import Sorvaline

// The chip in neutral colours, for any symbol and text. The font's figures are all one width, so a
// count keeps its width as it changes.
Chip {
    foreground: Theme.textSecondary
    fill: Theme.fill
}
