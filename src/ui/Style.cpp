/*
 * Resolves the named colours and fonts from the application palette and font at each call, so
 * results follow the current appearance instead of being cached. Each tint maps either to a
 * palette role or to a fixed pair with one colour per appearance, and every tint ends with
 * withOpacity applied. hexColor parses hexadecimal colour text independently of the palette.
 */
#include "ui/Style.h"

#include "platform/Appearance.h"

#include <QApplication>
#include <QPalette>

namespace bc::ui {

QColor withOpacity(QColor c, qreal opacity)
{
    // Scales the existing alpha rather than replacing it: alpha 0.5 at opacity 0.4 gives 0.2.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

namespace {

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    // Straight per-channel interpolation, alpha included: t = 0 gives a, t = 1 gives b, and 0.06
    // moves each channel 6% of the way to b.
    return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
        a.blueF() * (1 - t) + b.blueF() * t, a.alphaF() * (1 - t) + b.alphaF() * t);
}

} // namespace

QColor color(Tint tint, qreal opacity)
{
    const QPalette p = QApplication::palette();
    const bool dark = Appearance::isDark();
    QColor c;
    switch (tint) {
    case Tint::primary:
        c = p.color(QPalette::WindowText);
        break;
    case Tint::secondary:
        c = p.color(QPalette::WindowText);
        // This alpha is then multiplied by the requested opacity, so secondary at 0.5 in the light
        // appearance ends at 0.25.
        c.setAlphaF(dark ? 0.55 : 0.5);
        break;
    case Tint::accent:
        c = p.color(QPalette::Highlight);
        break;
    case Tint::green:
        // The status tints are fixed pairs, one per appearance, not palette roles.
        c = dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x28, 0xa7, 0x45);
        break;
    case Tint::orange:
        c = dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xf0, 0x8c, 0x00);
        break;
    case Tint::red:
        c = dark ? QColor(0xff, 0x45, 0x3a) : QColor(0xff, 0x3b, 0x30);
        break;
    case Tint::blue:
        c = dark ? QColor(0x0a, 0x84, 0xff) : QColor(0x00, 0x7a, 0xff);
        break;
    case Tint::purple:
        c = dark ? QColor(0xbf, 0x5a, 0xf2) : QColor(0xaf, 0x52, 0xde);
        break;
    case Tint::white:
        c = Qt::white;
        break;
    case Tint::black:
        c = Qt::black;
        break;
    case Tint::yellow:
        c = dark ? QColor(0xff, 0xd6, 0x0a) : QColor(0xff, 0xcc, 0x00);
        break;
    case Tint::cyan:
        c = dark ? QColor(0x64, 0xd2, 0xff) : QColor(0x32, 0xad, 0xe6);
        break;
    case Tint::indigo:
        c = dark ? QColor(0x5e, 0x5c, 0xe6) : QColor(0x58, 0x56, 0xd6);
        break;
    case Tint::teal:
        c = dark ? QColor(0x40, 0xc8, 0xe0) : QColor(0x30, 0xb0, 0xc7);
        break;
    case Tint::gray:
        c = dark ? QColor(0x98, 0x98, 0x9d) : QColor(0x8e, 0x8e, 0x93);
        break;
    }
    return withOpacity(c, opacity);
}

QColor windowBackground() { return QApplication::palette().color(QPalette::Window); }

QColor controlBackground()
{
    // In the dark appearance the control background is the window colour moved 6% toward white; in
    // the light one it is the palette's base colour.
    const QPalette p = QApplication::palette();
    // Slightly apart from the window in both appearances, like the system's control background.
    return Appearance::isDark() ? mix(p.color(QPalette::Window), QColor(Qt::white), 0.06) : p.color(QPalette::Base);
}

QColor textBackground() { return QApplication::palette().color(QPalette::Base); }

QColor separator() { return color(Tint::primary, Appearance::isDark() ? 0.16 : 0.12); }

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont f = QApplication::font();
    // Fractional sizes are rounded to whole pixels, 12.5 becoming 13.
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    return f;
}

QFont title2() { return systemFont(17); }
QFont title3() { return systemFont(15); }
QFont headline() { return systemFont(13, QFont::DemiBold); }
QFont body() { return systemFont(13); }
QFont subheadline() { return systemFont(11); }
QFont caption() { return systemFont(10); }

QColor hexColor(QStringView hex)
{
    qsizetype begin = 0;
    qsizetype end = hex.size();
    // Trimming stops at the first letter or digit from each end, so "#102030" and "(102030)" both
    // leave 102030; punctuation inside is kept and ends the reading.
    while (begin < end && !hex.at(begin).isLetterOrNumber())
        ++begin;
    while (end > begin && !hex.at(end - 1).isLetterOrNumber())
        --end;
    // Reads hexadecimal digits from the start and stops at the first other character, as a
    // scanner does; a number too large for 64 bits stays at the largest one.
    quint64 value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = hex.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        // Another digit would push bits past 64, so the value saturates to all ones instead; with
        // seventeen F digits the low 24 bits are all set and the colour is white.
        value = value > (~quint64(0) >> 4) ? ~quint64(0) : (value << 4) | quint64(digit);
    }
    // Only the low 24 bits count: "102030" gives red 16, green 32, blue 48, and "11223344" keeps
    // 223344.
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

} // namespace bc::ui
