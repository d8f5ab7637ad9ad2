#pragma once
// The application's appearance: "light" and "dark" switch to the Fusion style with a light or a
// dark palette; anything else ("auto") restores the style and palette the program started with.

#include <QPalette>
#include <QString>

namespace bc {

class Appearance {
public:
    enum class Mode { system, light, dark };

    static Mode modeFor(const QString& setting);
    // Applies the setting to the running application (needs a QApplication).
    static void apply(const QString& setting);
    static Mode current();
    // Whether the palette in use is a dark one (dark mode, or a dark system palette).
    static bool isDark();

    static QPalette lightPalette();
    static QPalette darkPalette();
};

} // namespace bc
