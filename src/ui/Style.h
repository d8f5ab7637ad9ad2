#pragma once
// The windows' one palette and type: colours named like the system palette (resolved when
// painted, so they follow the appearance), the fixed colours of the status palette, and fonts
// named like the system text styles. The painted views' design metrics build on it (ViewStyle).

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>

namespace bc::ui {

enum class Tint { primary, secondary, accent, green, orange, red, blue, purple, white, black, yellow, cyan, indigo, teal, gray };

// The colour of a tint in the application's current palette, at an opacity.
QColor color(Tint tint, qreal opacity = 1.0);
// The colour with its alpha multiplied by the opacity.
QColor withOpacity(QColor c, qreal opacity);
QColor windowBackground();
QColor controlBackground();
QColor textBackground();
// The colour of separator lines (dividers, table rules and outlines).
QColor separator();

// The system font at a size in device-independent pixels.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);
QFont title2();      // 17, regular
QFont title3();      // 15, regular
QFont headline();    // 13, semibold
QFont body();        // 13, regular
QFont subheadline(); // 11, regular
QFont caption();     // 10, regular

// The fixed status palette (the diagnostics window's cards, log categories and levels), the same
// in every appearance, as six-digit hexadecimal texts.
namespace palette {
inline constexpr const char* lightBlue = "4FC3F7";
inline constexpr const char* lightGreen = "81C784";
inline constexpr const char* orange = "FFB74D";
inline constexpr const char* lightPurple = "CE93D8";
inline constexpr const char* blueGrey = "90A4AE";
} // namespace palette

// An opaque sRGB colour from hexadecimal text: characters that are neither letters nor digits
// are dropped from both ends ("#4FC3F7"), the rest is read as a hexadecimal number as far as it
// goes (nothing readable gives 0, black), and its low 24 bits are red, green and blue.
QColor hexColor(QStringView hex);

} // namespace bc::ui
