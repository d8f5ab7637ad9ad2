#pragma once
// Symbol images by the names the views use ("bell.fill", "lock.shield.fill"). Each name maps to
// freedesktop icon names looked up in the desktop's icon theme, with Adwaita as the fallback
// theme; an unknown name or a theme without any of the icons gives a drawn placeholder.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace bc {

class Symbols {
public:
    // The icon for a symbol name; never null.
    static QIcon icon(const QString& name);
    // The icon drawn in one colour (symbolic icons take any colour this way).
    static QIcon icon(const QString& name, const QColor& color);
    // A square pixmap of px device-independent pixels, tinted with color when it is valid.
    static QPixmap pixmap(const QString& name, int px, const QColor& color = {});

    // Every symbol name the table knows.
    static QStringList names();
    // Whether the theme (or its fallback) has one of the symbol's icons.
    static bool resolvesFromTheme(const QString& name);
};

} // namespace bc
