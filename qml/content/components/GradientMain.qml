import QtQuick

import "ColorsMain.js" as Colors

// The main gradient: dark at the top, light at the bottom.
Gradient {
    orientation: Gradient.Vertical
    GradientStop { position: 0.0; color: Colors.darkGradientColor }
    GradientStop { position: 1.0; color: Colors.lightGradientColor }
}
