/*
 * Chooses the monospaced family once per process by measuring the advance of each probe character.
 * chooseMonoFamily only orders the candidates and calls the measuring function it is given, so it
 * works from any catalog. monoFamily feeds it the real font database together with measure, and
 * monoFont builds fonts from the cached choice.
 */
#include "ui/MonoFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace bc::ui {

namespace {

// Well-known monospaced families, most common on this desktop first.
constexpr const char* kKnownMono[] = {
    "DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "Ubuntu Mono", "Cascadia Mono", "Source Code Pro",
    "Fira Mono", "Hack", "Inconsolata", "FreeMono", "Nimbus Mono PS", "Courier New",
};

// Large enough that a difference of one design unit shows.
constexpr int kMeasureSize = 100;

// Returns an empty list when the family resolves to another font or lacks a probe character, and
// evenAdvances rejects an empty list.
QList<qreal> measure(const QString& family)
{
    QFont f(family);
    f.setPixelSize(kMeasureSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    // The family's own glyphs, never another font's.
    f.setStyleStrategy(QFont::NoFontMerging);
    // QFontInfo reports the family that was actually matched; a substitute means this family is
    // not usable.
    if (QFontInfo(f).family().compare(family, Qt::CaseInsensitive) != 0)
        return {};
    const QFontMetricsF fm(f);
    QList<qreal> out;
    for (const char* c = kMonoProbe; *c; ++c) {
        if (!fm.inFont(QChar::fromLatin1(*c)))
            return {};
        out.append(fm.horizontalAdvance(QChar::fromLatin1(*c)));
    }
    return out;
}

} // namespace

bool evenAdvances(const QList<qreal>& advances)
{
    // The first advance must be positive; a NaN also fails here, because the test is written as
    // !(x > 0).
    if (advances.isEmpty() || !(advances.first() > 0))
        return false;
    const qreal first = advances.first();
    // The tolerance is relative: with a first advance of 60 at the 100 px measuring size, a
    // difference of up to 0.06 px counts as equal.
    return std::all_of(advances.begin(), advances.end(),
        [first](qreal a) { return std::abs(a - first) <= first * 1e-3; });
}

QString chooseMonoFamily(const MonoFontCatalog& fonts, const std::function<QList<qreal>(const QString&)>& advances)
{
    QStringList candidates;
    if (!fonts.desktopFixed.isEmpty())
        candidates.append(fonts.desktopFixed);
    const QSet<QString> installed(fonts.installed.begin(), fonts.installed.end());
    for (const char* known : kKnownMono) {
        const QString family = QString::fromLatin1(known);
        if (installed.contains(family))
            candidates.append(family);
    }
    QStringList declared = fonts.declaredFixed;
    // Sorting by name makes the choice independent of the order the font database lists families
    // in.
    std::sort(declared.begin(), declared.end());
    candidates += declared;
    // The first occurrence is kept, so the desktop family is tried only once, in its earliest
    // place.
    candidates.removeDuplicates();
    for (const QString& family : candidates) {
        if (evenAdvances(advances(family)))
            return family;
    }
    // The desktop family is the fallback even when its own advances were uneven.
    return fonts.desktopFixed;
}

QString monoFamily()
{
    // The lambda runs once, at the first call; fonts installed later do not change the choice.
    static const QString chosen = [] {
        MonoFontCatalog fonts;
        fonts.desktopFixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
        fonts.installed = QFontDatabase::families();
        for (const QString& family : std::as_const(fonts.installed)) {
            if (QFontDatabase::isFixedPitch(family))
                fonts.declaredFixed.append(family);
        }
        return chooseMonoFamily(fonts, measure);
    }();
    return chosen;
}

QFont monoFont(qreal pixelSize, QFont::Weight weight)
{
    QFont f(monoFamily());
    f.setStyleHint(QFont::Monospace);
    // The size is rounded and kept at least 1, so a tiny or zero size still yields a valid pixel
    // size.
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    f.setWeight(weight);
    return f;
}

} // namespace bc::ui
