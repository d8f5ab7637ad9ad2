/*
 * Switches the running application between the style and palette it started with and the Fusion
 * style with a fixed light or dark palette. The first apply() stores the startup style name and
 * palette in a function-local static before changing anything, so "system" later restores those.
 * The chosen mode is kept in another static for current(). Both palettes come from one table of
 * colours through paletteFrom(), which fills the remaining roles the same way for each.
 */
#include "platform/Appearance.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace bc {

namespace {

// The style and palette in use at the first apply(); captured keeps later calls from overwriting
// them with Fusion or one of the custom palettes.
struct Startup {
    QString styleName;
    QPalette palette;
    bool captured = false;
};

Startup& startup()
{
    static Startup s;
    return s;
}

Appearance::Mode& currentMode()
{
    static Appearance::Mode m = Appearance::Mode::system;
    return m;
}

void captureStartup()
{
    Startup& s = startup();
    if (s.captured)
        return;
    // Empty when no style exists yet; setStyleNamed() then leaves the style alone on restore.
    s.styleName = QApplication::style() ? QApplication::style()->name() : QString();
    s.palette = QApplication::palette();
    s.captured = true;
}

void setStyleNamed(const QString& name)
{
    // QStyle::name() is compared with the lower-cased name, so "Fusion" matches a current style
    // named "fusion" and no new style is made and set. A name the factory does not know gives null
    // and leaves the style as it is.
    if (name.isEmpty() || !QApplication::style() || QApplication::style()->name() == name.toLower())
        return;
    if (QStyle* style = QStyleFactory::create(name))
        QApplication::setStyle(style);
}

} // namespace

Appearance::Mode Appearance::modeFor(const QString& setting)
{
    if (setting == QLatin1String("light"))
        return Mode::light;
    if (setting == QLatin1String("dark"))
        return Mode::dark;
    // Any other string, including an empty one or "auto", means system.
    return Mode::system;
}

void Appearance::apply(const QString& setting)
{
    // Without a QApplication (a core-only application or none), neither the startup state nor the
    // mode is recorded.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    captureStartup();
    const Mode mode = modeFor(setting);
    currentMode() = mode;
    switch (mode) {
    case Mode::light:
        setStyleNamed(QStringLiteral("Fusion"));
        QApplication::setPalette(lightPalette());
        break;
    case Mode::dark:
        setStyleNamed(QStringLiteral("Fusion"));
        QApplication::setPalette(darkPalette());
        break;
    case Mode::system:
        setStyleNamed(startup().styleName);
        QApplication::setPalette(startup().palette);
        break;
    }
}

Appearance::Mode Appearance::current() { return currentMode(); }

bool Appearance::isDark()
{
    const QPalette p = QApplication::palette();
    // Lightness runs from 0 to 255. The light window colour 0xececec gives 236 and is not dark;
    // the dark 0x262628 gives 39 and is.
    return p.color(QPalette::Window).lightness() < 128;
}

namespace {

// The colours in which the light and the dark palette differ; the other roles follow from them.
struct PaletteColors {
    QColor window, base, text, accent, link;
    QColor alternateBase, toolTipBase, button;
    QColor brightText, light, midlight, mid, dark, shadow;
    QColor disabledButton, disabledHighlight;
};

QPalette paletteFrom(const PaletteColors& c)
{
    // Starts from a default QPalette, so roles not set below keep its values. setColor without a
    // group sets every colour group, and the disabled entries further down then override only that
    // group.
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::ToolTipBase, c.toolTipBase);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::BrightText, c.brightText);
    p.setColor(QPalette::Light, c.light);
    p.setColor(QPalette::Midlight, c.midlight);
    p.setColor(QPalette::Mid, c.mid);
    p.setColor(QPalette::Dark, c.dark);
    p.setColor(QPalette::Shadow, c.shadow);
    p.setColor(QPalette::Highlight, c.accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, c.link);
    // darker(120) divides the link colour's value by 1.2 for visited links.
    p.setColor(QPalette::LinkVisited, c.link.darker(120));
    QColor disabledText = c.text;
    // An alpha of 0x60 out of 255, about 38 percent, lets disabled text blend with what lies under
    // it in both palettes.
    disabledText.setAlpha(0x60);
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, c.disabledButton);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.disabledHighlight);
    return p;
}

} // namespace

QPalette Appearance::lightPalette()
{
    const QColor base(0xff, 0xff, 0xff);
    const QColor accent(0x00, 0x7a, 0xff);
    return paletteFrom({
        .window = QColor(0xec, 0xec, 0xec),
        .base = base,
        .text = QColor(0x1d, 0x1d, 0x1f),
        .accent = accent,
        .link = accent,
        .alternateBase = QColor(0xf5, 0xf5, 0xf5),
        .toolTipBase = base,
        .button = QColor(0xf6, 0xf6, 0xf6),
        .brightText = Qt::red,
        .light = Qt::white,
        .midlight = QColor(0xe3, 0xe3, 0xe3),
        .mid = QColor(0xb8, 0xb8, 0xb8),
        .dark = QColor(0x9f, 0x9f, 0x9f),
        .shadow = QColor(0x76, 0x76, 0x76),
        .disabledButton = QColor(0xf0, 0xf0, 0xf0),
        .disabledHighlight = QColor(0xb0, 0xb0, 0xb0),
    });
}

QPalette Appearance::darkPalette()
{
    return paletteFrom({
        .window = QColor(0x26, 0x26, 0x28),
        .base = QColor(0x1e, 0x1e, 0x1e),
        .text = QColor(0xf2, 0xf2, 0xf7),
        .accent = QColor(0x0a, 0x84, 0xff),
        .link = QColor(0x40, 0x9c, 0xff),
        .alternateBase = QColor(0x2c, 0x2c, 0x2e),
        .toolTipBase = QColor(0x3a, 0x3a, 0x3c),
        .button = QColor(0x3a, 0x3a, 0x3c),
        .brightText = QColor(0xff, 0x45, 0x3a),
        .light = QColor(0x4a, 0x4a, 0x4c),
        .midlight = QColor(0x3a, 0x3a, 0x3c),
        .mid = QColor(0x2c, 0x2c, 0x2e),
        .dark = QColor(0x18, 0x18, 0x18),
        .shadow = Qt::black,
        .disabledButton = QColor(0x30, 0x30, 0x32),
        .disabledHighlight = QColor(0x50, 0x50, 0x50),
    });
}

} // namespace bc
