#include "platform/Appearance.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace bc {

namespace {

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
    s.styleName = QApplication::style() ? QApplication::style()->name() : QString();
    s.palette = QApplication::palette();
    s.captured = true;
}

void setStyleNamed(const QString& name)
{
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
    return Mode::system;
}

void Appearance::apply(const QString& setting)
{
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
    return p.color(QPalette::Window).lightness() < 128;
}

QPalette Appearance::lightPalette()
{
    QPalette p;
    const QColor window(0xec, 0xec, 0xec);
    const QColor base(0xff, 0xff, 0xff);
    const QColor text(0x1d, 0x1d, 0x1f);
    const QColor accent(0x00, 0x7a, 0xff);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf6));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
    p.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
    p.setColor(QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
    p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, accent.darker(120));
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, QColor(0x1d, 0x1d, 0x1f, 0x60));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xb0, 0xb0, 0xb0));
    return p;
}

QPalette Appearance::darkPalette()
{
    QPalette p;
    const QColor window(0x26, 0x26, 0x28);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xf2, 0xf2, 0xf7);
    const QColor accent(0x0a, 0x84, 0xff);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2c, 0x2c, 0x2e));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x45, 0x3a));
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4c));
    p.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::Mid, QColor(0x2c, 0x2c, 0x2e));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x40, 0x9c, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0x40, 0x9c, 0xff).darker(120));
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, QColor(0xf2, 0xf2, 0xf7, 0x60));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x30, 0x30, 0x32));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return p;
}

} // namespace bc
