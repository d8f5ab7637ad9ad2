/*
 * Resolves an app's 36-pixel icon on a pool and hands it back on the main thread. icon() answers
 * from the cache at once, or queues the completion under the app's key and starts one lookup per
 * key. deliver() caches the image, clears the key from the running set and calls each waiter whose
 * context still lives. resolveIcon() tries the installed app, a running app, the settings icon, an
 * app found by name, then generic icons, so its result is never null.
 */
#include "ui/AppIconResolver.h"

#include "platform/Shared.h"
#include "platform/Workspace.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <mutex>

namespace bc {

namespace {

// Icons smaller than this count as not found (a tiny fallback the desktop hands out).
constexpr int kMinIconWidth = 16;

bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Drops blanks from both ends only; a leading tab and a trailing space both go, while inner spaces
// stay.
QString trimBlanks(const QString& text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && isBlank(text.at(a)))
        ++a;
    while (b > a && isBlank(text.at(b - 1)))
        --b;
    return text.mid(a, b - a);
}

bool usable(const QIcon& icon)
{
    // Asks for the size the icon would give at 256 pixels; one 16 pixels wide or narrower counts
    // as missing.
    return !icon.isNull() && icon.actualSize(QSize(256, 256)).width() > kMinIconWidth;
}

// A private image of the icon, 36 by 36, drawn in its own colours.
QImage finish(const QIcon& icon)
{
    const QSize size(AppIconResolver::kIconSize, AppIconResolver::kIconSize);
    QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != size)
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.size() != size) { // centre a non-square icon on a clear square
        QImage square(size, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        QPainter p(&square);
        // Example: a 36 by 18 image lands at (0, 9) on the transparent square.
        p.drawImage((size.width() - image.width()) / 2, (size.height() - image.height()) / 2, image);
        p.end();
        image = square;
    }
    return image;
}

// The generic application icon when the desktop has none: a grey rounded square.
QImage drawnGenericIcon()
{
    const int s = AppIconResolver::kIconSize;
    QImage image(s, s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, s - 4, s - 4), 8, 8);
    p.fillPath(path, QColor(142, 142, 147));
    p.fillRect(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4), QColor(255, 255, 255, 200));
    return image;
}

// Theme and pixmap calls are kept to one lookup at a time.
std::mutex& lookupMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

AppIconResolver::AppIconResolver(QObject* parent) : QObject(parent)
{
    // The workspace is made here, on the main thread, before any lookup needs it; made first,
    // it also outlives this resolver when the shared instances are torn down newest first.
    Workspace::shared();
    // Two pool threads, though lookupMutex lets only one run resolveIcon at a time.
    m_pool.setMaxThreadCount(2);
}

AppIconResolver::~AppIconResolver() { m_pool.waitForDone(); }

AppIconResolver& AppIconResolver::shared()
{
    return SharedInstance<AppIconResolver>::get([] { return std::make_unique<AppIconResolver>(); });
}

QString AppIconResolver::cacheKey(const QString& bundleId, const QString& appName)
{
    // An id starting with app_id_ is keyed by the app name, as an empty one is: ("", "Mail") and
    // ("app_id_7", "Mail") both give name:Mail.
    if (!bundleId.isEmpty() && !bundleId.startsWith(QLatin1String("app_id_")))
        return QStringLiteral("bundle:") + bundleId;
    return QStringLiteral("name:") + appName;
}

std::optional<QImage> AppIconResolver::cachedIcon(const QString& key) const
{
    const auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

void AppIconResolver::icon(const QString& bundleId, const QString& appName, QObject* context, Completion completion)
{
    const QString key = cacheKey(bundleId, appName);
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) {
        if (completion)
            completion(*it);
        return;
    }
    // A null completion queues nothing but still starts the lookup, which then only fills the
    // cache and emits iconResolved.
    if (completion)
        m_waiters[key].append({ context, context != nullptr, std::move(completion) });
    // A second request for a key already being looked up only waits; it adds no lookup.
    if (m_inflight.contains(key))
        return;
    m_inflight.insert(key);
    ++m_lookups;
    // The worker holds only a guarded pointer, so a result that ends after the resolver is gone is
    // not delivered.
    QPointer<AppIconResolver> self(this);
    m_pool.start([self, key, bundleId, appName] {
        const QImage image = resolveIcon(bundleId, appName);
        if (!self)
            return;
        // deliver runs on the resolver's thread, not on the pool's.
        QMetaObject::invokeMethod(self.data(), [self, key, image] {
            if (self)
                self->deliver(key, image);
        }, Qt::QueuedConnection);
    });
}

void AppIconResolver::deliver(const QString& key, const QImage& image)
{
    // The image is cached before any completion runs, so a completion that asks for the same key
    // again is answered at once.
    m_cache.insert(key, image);
    m_inflight.remove(key);
    // take() empties the key's list, so each waiter is called once.
    const QList<Waiter> waiters = m_waiters.take(key);
    for (const auto& w : waiters)
        if (!w.hadContext || w.context)
            w.completion(image);
    emit iconResolved(key, image);
}

bool AppIconResolver::isSystemSettingsSender(const QString& appName, const QString& bundleId)
{
    static const QSet<QString> ids = { "com.apple.systempreferences", "com.apple.systemsettings", "login.items",
        "software.update", "com.apple.softwareupdatenotification", "com.apple.btmnotificationagent" };
    static const QSet<QString> names = { "app background activity", "background items added", "background items",
        "system settings", "system preferences", "preferences", "login items", "software update",
        "softwareupdatenotification", "btmnotificationagent" };
    static const QStringList parts = { "system settings", "system preferences", "background items",
        "background activity", "login items", "software update", "softwareupdatenotification", "btmnotificationagent" };
    // The bundle id is compared exactly after lowercasing; the name is trimmed and lowercased,
    // then matched whole, then by substring.
    if (ids.contains(bundleId.toLower()))
        return true;
    const QString name = trimBlanks(appName).toLower();
    if (names.contains(name))
        return true;
    // Example: "System Preferences Helper" matches through "system preferences"; "preferences"
    // alone counts only as the whole name.
    for (const QString& part : parts)
        if (name.contains(part))
            return true;
    return false;
}

std::optional<QImage> AppIconResolver::systemSettingsIcon(const QString& appName, const QString& bundleId)
{
    if (!isSystemSettingsSender(appName, bundleId))
        return std::nullopt;
    Workspace& ws = Workspace::shared();
    // The desktop's own settings applications, most common first.
    static const char* const settingsApps[] = { "org.gnome.Settings", "gnome-control-center", "systemsettings",
        "org.kde.systemsettings", "xfce-settings-manager", "cinnamon-settings", "mate-control-center" };
    for (const char* id : settingsApps) {
        const QString bundle = QString::fromLatin1(id);
        // Only settings apps installed here are tried, in the list's order; the first usable icon
        // wins.
        if (!ws.applicationPath(bundle))
            continue;
        const QIcon icon = ws.applicationIcon(bundle);
        if (usable(icon))
            return finish(icon);
    }
    for (const char* name : { "preferences-system", "emblem-system" }) {
        const QIcon gear = QIcon::fromTheme(QString::fromLatin1(name));
        if (!gear.isNull())
            return finish(gear);
    }
    return std::nullopt;
}

QImage AppIconResolver::resolveIcon(const QString& bundleId, const QString& appName)
{
    // Held for the whole lookup, so workspace and theme queries from the pool never overlap.
    std::lock_guard lock(lookupMutex());
    Workspace& ws = Workspace::shared();
    if (!bundleId.isEmpty() && !bundleId.startsWith(QLatin1String("app_id_"))) {
        if (ws.applicationPath(bundleId)) {
            const QIcon icon = ws.applicationIcon(bundleId);
            if (usable(icon))
                return finish(icon);
        }
        // The first running app with that id ends this search; its icon is taken when non-null,
        // without the width check.
        for (const RunningApp& app : ws.runningApps())
            if (app.bundleId == bundleId) {
                if (!app.icon.isNull())
                    return finish(app.icon);
                break;
            }
    }
    // Settings-like senders get the settings icon before any lookup by name.
    if (auto settings = systemSettingsIcon(appName, bundleId))
        return *settings;
    // The installed app of that exact name; the name is compared, never made into a path.
    if (!appName.isEmpty()) {
        if (const auto path = ws.applicationPathForName(appName)) {
            const QIcon icon = ws.iconForApplicationPath(*path);
            if (usable(icon))
                return finish(icon);
        }
    }
    // Every earlier step failed: the theme's generic icon, else the drawn grey square, so the
    // result is never null.
    const QIcon generic = ws.genericApplicationIcon();
    if (!generic.isNull())
        return finish(generic);
    return drawnGenericIcon();
}

} // namespace bc
