/*
 * Turns symbol names into icons from the desktop's icon theme. A fixed table maps each symbol name
 * to theme icon names, which are tried in order: the first one the theme has is used, and a name
 * none of them resolves gets a drawn ring. Before the first lookup, the theme search paths and
 * theme names are set up once for the process. pixmap() renders a symbol as a square at twice its
 * logical size, filled to the edges and tinted, or for a few names as a disc with the glyph cut
 * out; icon(name, color) collects such pixmaps at common sizes.
 */
#include "platform/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QDir>
#include <QStandardPaths>

namespace bc {

namespace {

// Each key lists theme icon names from most to least wanted, mostly a "-symbolic" name first and a
// full-colour one after. A key that is missing gives an empty list through value(), so fromTheme()
// then returns a null icon.
const QHash<QString, QStringList>& table()
{
    static const QHash<QString, QStringList> t = {
        { "bell.fill", { "preferences-system-notifications-symbolic", "preferences-system-notifications" } },
        { "bell.badge", { "preferences-system-notifications-symbolic", "preferences-system-notifications" } },
        { "bell.and.waveform.fill", { "preferences-system-notifications-symbolic", "preferences-system-notifications" } },
        { "bell.and.waves.left.and.right", { "preferences-system-notifications-symbolic", "preferences-system-notifications" } },
        { "bell.slash", { "notifications-disabled-symbolic" } },
        { "bell.slash.fill", { "notifications-disabled-symbolic" } },
        { "internaldrive", { "drive-harddisk-symbolic", "drive-harddisk" } },
        { "internaldrive.fill", { "drive-harddisk-symbolic", "drive-harddisk" } },
        { "externaldrive.badge.xmark", { "drive-removable-media-symbolic", "drive-removable-media" } },
        { "cylinder", { "drive-multidisk-symbolic", "drive-multidisk" } },
        { "cylinder.split.1x2", { "drive-multidisk-symbolic", "drive-multidisk" } },
        { "magnifyingglass", { "system-search-symbolic", "edit-find-symbolic", "edit-find" } },
        { "doc.text.magnifyingglass", { "edit-find-symbolic", "edit-find" } },
        { "iphone", { "phone-apple-iphone-symbolic", "phone-symbolic", "phone" } },
        { "iphone.and.arrow.forward", { "phone-symbolic", "phone" } },
        { "accessibility", { "preferences-desktop-accessibility-symbolic", "preferences-desktop-accessibility" } },
        { "checkmark.circle", { "emblem-ok-symbolic", "emblem-default" } },
        { "checkmark.circle.fill", { "emblem-ok-symbolic", "emblem-default" } },
        { "checkmark.seal.fill", { "emblem-default-symbolic", "emblem-default" } },
        { "checkmark.square", { "checkbox-checked-symbolic", "emblem-ok-symbolic" } },
        { "checkmark.shield", { "security-high-symbolic", "security-high" } },
        { "checkmark.shield.fill", { "security-high-symbolic", "security-high" } },
        { "exclamationmark.circle", { "emblem-important-symbolic", "dialog-warning-symbolic" } },
        { "exclamationmark.circle.fill", { "emblem-important-symbolic", "dialog-warning-symbolic" } },
        { "exclamationmark.triangle", { "dialog-warning-symbolic", "dialog-warning" } },
        { "exclamationmark.triangle.fill", { "dialog-warning-symbolic", "dialog-warning" } },
        { "exclamationmark.lock.fill", { "security-low-symbolic", "security-low" } },
        { "eye", { "view-reveal-symbolic" } },
        { "eye.fill", { "view-reveal-symbolic" } },
        { "eye.slash", { "view-conceal-symbolic" } },
        { "lock.fill", { "system-lock-screen-symbolic", "changes-prevent-symbolic" } },
        { "lock.open.fill", { "changes-allow-symbolic" } },
        { "lock.shield", { "security-high-symbolic", "security-high" } },
        { "lock.shield.fill", { "security-high-symbolic", "security-high" } },
        { "hand.raised.fill", { "preferences-system-privacy-symbolic", "preferences-system-privacy" } },
        { "key.fill", { "dialog-password-symbolic", "dialog-password" } },
        { "trash", { "user-trash-symbolic", "user-trash" } },
        { "trash.fill", { "user-trash-symbolic", "user-trash" } },
        { "info.circle", { "help-about-symbolic", "dialog-information-symbolic", "dialog-information" } },
        { "gear", { "emblem-system-symbolic", "preferences-system-symbolic", "preferences-system" } },
        { "gearshape", { "emblem-system-symbolic", "preferences-system-symbolic", "preferences-system" } },
        { "gearshape.fill", { "emblem-system-symbolic", "preferences-system-symbolic", "preferences-system" } },
        { "switch.2", { "preferences-other-symbolic", "preferences-other" } },
        { "arrow.up.circle.fill", { "go-up-symbolic", "go-up" } },
        { "arrow.right.circle.fill", { "go-next-symbolic", "go-next" } },
        { "arrow.clockwise", { "view-refresh-symbolic", "view-refresh" } },
        { "arrow.clockwise.circle", { "view-refresh-symbolic", "view-refresh" } },
        { "clock.arrow.circlepath", { "document-open-recent-symbolic", "document-open-recent" } },
        { "timer", { "alarm-symbolic", "appointment-soon-symbolic" } },
        { "xmark", { "window-close-symbolic", "window-close" } },
        { "xmark.circle", { "window-close-symbolic", "window-close" } },
        { "xmark.circle.fill", { "window-close-symbolic", "window-close" } },
        { "square.and.arrow.up", { "document-send-symbolic", "document-send" } },
        { "square.and.arrow.up.circle.fill", { "document-send-symbolic", "document-send" } },
        { "arrow.up.doc.fill", { "document-send-symbolic", "document-send" } },
        { "arrow.down.doc", { "document-save-symbolic", "document-save" } },
        { "arrow.up.forward.app", { "send-to-symbolic", "go-jump-symbolic" } },
        { "tray", { "mail-read-symbolic", "folder-symbolic" } },
        { "tray.full", { "mail-unread-symbolic", "folder-symbolic" } },
        { "envelope.open.fill", { "mail-read-symbolic", "mail-read" } },
        { "square.grid.2x2", { "view-app-grid-symbolic", "view-grid-symbolic" } },
        { "antenna.radiowaves.left.and.right", { "network-wireless-symbolic", "network-wireless" } },
        { "tablecells", { "x-office-spreadsheet-symbolic", "x-office-spreadsheet" } },
        { "tablecells.fill", { "x-office-spreadsheet-symbolic", "x-office-spreadsheet" } },
        { "doc.richtext.fill", { "x-office-document-symbolic", "x-office-document" } },
        { "doc.text", { "text-x-generic-symbolic", "text-x-generic" } },
        { "doc.on.doc", { "edit-copy-symbolic", "edit-copy" } },
        { "doc.on.clipboard", { "edit-paste-symbolic", "edit-paste" } },
        { "doc.badge.ellipsis", { "document-properties-symbolic", "document-properties" } },
        { "pin", { "view-pin-symbolic" } },
        { "pin.fill", { "view-pin-symbolic" } },
        { "pin.slash", { "view-pin-symbolic" } },
        { "chevron.left", { "go-previous-symbolic", "go-previous" } },
        { "chevron.right", { "go-next-symbolic", "go-next" } },
        { "chevron.down", { "pan-down-symbolic", "go-down-symbolic" } },
        { "calendar", { "x-office-calendar-symbolic", "x-office-calendar" } },
        { "calendar.badge.minus", { "x-office-calendar-symbolic", "x-office-calendar" } },
        { "calendar.badge.clock", { "appointment-soon-symbolic", "x-office-calendar-symbolic" } },
        { "7.circle", { "x-office-calendar-symbolic", "x-office-calendar" } },
        { "30.circle", { "x-office-calendar-symbolic", "x-office-calendar" } },
        { "sun.max", { "weather-clear-symbolic", "weather-clear" } },
        { "moon", { "weather-clear-night-symbolic", "weather-clear-night" } },
        { "questionmark.app", { "application-x-executable-symbolic", "application-x-executable" } },
        { "app", { "application-x-executable-symbolic", "application-x-executable" } },
        { "play.fill", { "media-playback-start-symbolic", "media-playback-start" } },
        { "pause.fill", { "media-playback-pause-symbolic", "media-playback-pause" } },
        { "person.fill.checkmark", { "user-available-symbolic", "avatar-default-symbolic" } },
        { "menubar.rectangle", { "focus-top-bar-symbolic", "video-display-symbolic" } },
        { "circle", { "radio-symbolic", "radio-unchecked-symbolic" } },
        { "cursorarrow.click", { "input-mouse-symbolic", "input-mouse" } },
        { "lightbulb", { "help-faq-symbolic", "dialog-information-symbolic" } },
        { "archivebox", { "package-x-generic-symbolic", "package-x-generic" } },
        { "infinity", { "media-playlist-repeat-symbolic", "media-playlist-repeat" } },
        { "applelogo", { "avatar-default-symbolic", "system-users-symbolic" } },
        { "wifi", { "network-wireless-symbolic", "network-wireless" } },
    };
    return t;
}

void ensureFallbackTheme()
{
    // A function-local static is initialised once, and thread-safely, so the search paths and
    // theme names are changed only on the first call; later calls do nothing.
    static const bool done = [] {
        // Platforms without a desktop theme (offscreen, a bare X server) know no icon folders.
        QStringList paths = QIcon::themeSearchPaths();
        // Every "icons" folder under the generic data locations, then ~/.icons and
        // /usr/share/icons, is added after the paths Qt already has, so their order is kept. A
        // folder is added only when it exists and is not already listed.
        QStringList extra = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
            QStandardPaths::LocateDirectory);
        extra << QDir::homePath() + QStringLiteral("/.icons") << QStringLiteral("/usr/share/icons");
        for (const QString& path : extra)
            if (!paths.contains(path) && QDir(path).exists())
                paths << path;
        QIcon::setThemeSearchPaths(paths);
        // An empty or "hicolor" fallback holds few symbolic icons, so Adwaita takes its place. A
        // fallback set to any other theme is kept.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // Only an unset or "hicolor" theme is replaced, so a desktop's own theme stays in charge
        // and Adwaita serves as its fallback.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)done;
}

// Symbols drawn as a disc with the glyph cut out, where the theme has only the bare glyph.
bool isCircled(const QString& name)
{
    // These four keys are drawn by pixmap() as a filled disc with the glyph punched out, not as a
    // tinted glyph.
    static const QStringList names = { QStringLiteral("arrow.up.circle.fill"), QStringLiteral("arrow.right.circle.fill"),
        QStringLiteral("xmark.circle.fill"), QStringLiteral("square.and.arrow.up.circle.fill") };
    return names.contains(name);
}

QIcon fromTheme(const QString& name)
{
    ensureFallbackTheme();
    // The first name the theme knows wins. For example, "magnifyingglass" tries
    // "system-search-symbolic", then "edit-find-symbolic", then "edit-find"; when none is found,
    // the loop ends and a null icon is returned.
    for (const QString& themeName : table().value(name))
        if (QIcon::hasThemeIcon(themeName))
            return QIcon::fromTheme(themeName);
    return {};
}

// A neutral circle for names no theme knows.
QIcon placeholder()
{
    // The 32-pixel pixmap starts transparent. The ring's rectangle spans 4 to 28, and the 3-pixel
    // pen is centred on its edge, so the stroke covers 2.5 to 29.5 and stays inside the pixmap.
    // With the default empty brush, the inside stays transparent.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2e, 0x34, 0x36), 3));
    p.drawEllipse(QRectF(4, 4, 24, 24));
    return QIcon(pm);
}

} // namespace

QIcon Symbols::icon(const QString& name)
{
    // The result is never null: a name that no theme resolves, or one missing from the table, gets
    // the placeholder ring.
    QIcon i = fromTheme(name);
    return i.isNull() ? placeholder() : i;
}

QIcon Symbols::icon(const QString& name, const QColor& color)
{
    QIcon out;
    // One pixmap per common size, so QIcon can pick the closest. Each comes from pixmap() at a
    // device pixel ratio of 2, so the 16 entry holds 32 by 32 device pixels.
    for (int px : { 16, 22, 24, 32, 48, 64 })
        out.addPixmap(pixmap(name, px, color));
    return out;
}

QPixmap Symbols::pixmap(const QString& name, int px, const QColor& color)
{
    // The source is asked for at twice the logical size: for a px of 24 that is up to 48 by 48
    // device pixels. The theme may hand back a smaller image, and drawPixmap below scales it to
    // fill the square.
    const qreal dpr = 2.0; // always sharp, also on high-density screens
    QPixmap src = icon(name).pixmap(QSize(px, px), dpr);
    // A null source becomes a transparent square of the same size, so the steps below still run. A
    // plain symbol then comes out fully transparent, and a circled one as an uncut disc.
    if (src.isNull()) {
        src = QPixmap(QSize(px, px) * dpr);
        src.fill(Qt::transparent);
    }
    // Scale to the full square so every symbol has the same optical size.
    QPixmap out(QSize(px, px) * dpr);
    // The device pixel ratio makes the painter's coordinates logical, so the rectangles below use
    // px and not device pixels.
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (isCircled(name)) {
        // A filled disc with the glyph cut out of it.
        p.setPen(Qt::NoPen);
        // An invalid colour falls back to the same dark grey the placeholder ring uses.
        p.setBrush(color.isValid() ? color : QColor(0x2e, 0x34, 0x36));
        // Insetting the rectangle by half a pixel keeps the antialiased edge of the disc inside
        // the square.
        p.drawEllipse(QRectF(0.5, 0.5, px - 1, px - 1));
        // DestinationOut clears the disc's alpha wherever the glyph has alpha, so the glyph shows
        // as a hole whose colour comes from whatever lies behind.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // The glyph takes 56% of the side and is centred. For px 32, inner is 17.92 and each
        // side's margin is (32 - 17.92) / 2 = 7.04.
        const qreal inner = px * 0.56;
        p.drawPixmap(QRectF((px - inner) / 2, (px - inner) / 2, inner, inner), src, QRectF(src.rect()));
        p.end();
        return out;
    }
    p.drawPixmap(QRectF(0, 0, px, px), src, QRectF(src.rect()));
    if (color.isValid()) {
        // SourceIn keeps the glyph's alpha and replaces its colour, so antialiased edges stay
        // soft. With an invalid colour this step is skipped and the theme's own colours remain.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, px, px), color);
    }
    p.end();
    return out;
}

QStringList Symbols::names()
{
    // A QHash's keys come out in no fixed order, so they are sorted to give a stable, alphabetical
    // list.
    QStringList out = table().keys();
    out.sort();
    return out;
}

// This is true only when one of the name's theme icons exists. Unlike icon(), the placeholder does
// not count, so an unknown key gives false.
bool Symbols::resolvesFromTheme(const QString& name) { return !fromTheme(name).isNull(); }

} // namespace bc
