#pragma once
// Finds an application's icon from its bundle identifier and name: once per app, off the main
// thread, kept for the rest of the run. Every request that waits for an app whose lookup is
// running gets the icon when that lookup ends; no key is ever looked up twice.

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <optional>

namespace bc {

class AppIconResolver : public QObject {
    Q_OBJECT
public:
    // Side of every delivered image, in device-independent pixels.
    static constexpr int kIconSize = 36;

    using Completion = std::function<void(const QImage&)>;

    explicit AppIconResolver(QObject* parent = nullptr);
    ~AppIconResolver() override;

    static AppIconResolver& shared();

    // "bundle:<id>" for a real identifier; "name:<app name>" for an empty or "app_id_" one.
    static QString cacheKey(const QString& bundleId, const QString& appName);

    // Delivers the app's icon on the main thread: at once, before returning, when it is cached;
    // otherwise when the lookup (started now, or already running) ends. With a context object
    // the completion is dropped if the context is gone by then.
    void icon(const QString& bundleId, const QString& appName, QObject* context, Completion completion);
    void icon(const QString& bundleId, const QString& appName, Completion completion)
    {
        icon(bundleId, appName, nullptr, std::move(completion));
    }

    std::optional<QImage> cachedIcon(const QString& key) const;
    bool isInFlight(const QString& key) const { return m_inflight.contains(key); }
    // Number of lookups started so far.
    int lookupCount() const { return m_lookups; }

    // The lookup itself: blocks on workspace queries; never returns a null image.
    static QImage resolveIcon(const QString& bundleId, const QString& appName);
    // The desktop settings' icon when the sender is a settings-like system component, else none.
    static std::optional<QImage> systemSettingsIcon(const QString& appName, const QString& bundleId);
    // Whether the sender counts as the system settings application.
    static bool isSystemSettingsSender(const QString& appName, const QString& bundleId);

    // Waits for running lookups (tests and shut-down).
    void waitForDone() { m_pool.waitForDone(); }

signals:
    void iconResolved(const QString& key, const QImage& image);

private:
    struct Waiter {
        QPointer<QObject> context;
        bool hadContext = false;
        Completion completion;
    };

    void deliver(const QString& key, const QImage& image);

    QHash<QString, QImage> m_cache;
    QSet<QString> m_inflight;
    QHash<QString, QList<Waiter>> m_waiters;
    int m_lookups = 0;
    QThreadPool m_pool;
};

} // namespace bc
