#pragma once
// The face for times, counts, sizes and logs: a family whose digits and colon all take one width,
// so that figures line up in columns and a ticking time does not shift. Fonts do not always say
// so themselves (Noto Sans Mono does not declare itself fixed pitch), so the widths are measured.

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace bc::ui {

// The characters whose widths must agree.
inline constexpr const char* kMonoProbe = "0123456789:";

// What the choice is made from.
struct MonoFontCatalog {
    QString desktopFixed;       // the family the desktop gives for fixed-width text
    QStringList installed;      // every installed family
    QStringList declaredFixed;  // the installed families that declare themselves fixed pitch
};

// Whether all advances are one width (to a hair: the faces' own rounding), and there are some.
bool evenAdvances(const QList<qreal>& advances);

// The first family whose advances of kMonoProbe are even: the desktop's fixed font, then the
// known monospaced families that are installed (in a fixed order), then the families that declare
// themselves fixed pitch (by name); none such: the desktop's fixed font. `advances` measures one
// family (an empty list when it cannot).
QString chooseMonoFamily(const MonoFontCatalog& fonts, const std::function<QList<qreal>(const QString&)>& advances);

// The choice for the fonts of this machine, made once.
QString monoFamily();

// A font of that family at a pixel size.
QFont monoFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace bc::ui
