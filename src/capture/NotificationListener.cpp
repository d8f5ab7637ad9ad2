#include "capture/NotificationListener.h"

#include "capture/AXObserver.h"

#include "platform/BackgroundPool.h"
#include "platform/Clock.h"
#include "platform/FileWatcher.h"
#include "platform/Paths.h"
#include "platform/Time2001.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"

#include <QJsonArray>
#include <QLocale>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace bc {

namespace {

using Level = DiagnosticEntry::Level;
using Category = DiagnosticEntry::Category;

constexpr double kCatchUpFallbackSeconds = 2592000.0; // 30 days
constexpr double kSecondsPerDay = 86400.0;

template <class T>
T& orShared(T* given, T& (*shared)())
{
    return given ? *given : shared();
}

} // namespace

NotificationListener::NotificationListener(QObject* parent) : NotificationListener(Services {}, parent) {}

NotificationListener::NotificationListener(Services services, QObject* parent)
    : QObject(parent)
    , m_store(orShared(services.store, &CofraStore::shared))
    , m_diagnostics(orShared(services.diagnostics, &DiagnosticsStore::shared))
    , m_preferences(orShared(services.preferences, &PreferencesStore::shared))
    , m_defaults(orShared(services.defaults, &UserDefaults::standard))
    , m_clock(orShared(services.clock, &Clock::system))
    , m_workspace(orShared(services.workspace, &Workspace::shared))
    , m_fileWatcher(services.fileWatcher)
{
    AXObserver::Services ax = AXObserver::Services::shared();
    if (services.accessibility)
        ax.accessibility = [p = services.accessibility]() -> Accessibility& { return *p; };
    ax.workspace = [p = &m_workspace]() -> Workspace& { return *p; };
    ax.store = [p = &m_store]() -> CofraStore& { return *p; };
    ax.diagnostics = [p = &m_diagnostics]() -> DiagnosticsStore& { return *p; };
    ax.clock = &m_clock;
    m_ax = new AXObserver(std::move(ax), this);
    m_ax->setPublisher([this](const QList<CapturedNotification>& list) { setNotifications(list); });
    connect(m_ax, &AXObserver::observerChanged, this, [this](bool attached) { m_hasAXObserver = attached; });

    if (!m_fileWatcher)
        m_fileWatcher = new InotifyFileWatcher(this);
    // A write event only schedules a poll; the poll runs in a later step of the event loop.
    connect(m_fileWatcher, &FileWatcher::fileWritten, this, &NotificationListener::onFileWritten, Qt::QueuedConnection);

    m_usernotedDbPath = services.usernotedDbPath.isEmpty() ? paths::usernotedDatabase() : services.usernotedDbPath;
    const QString legacyFolder = services.legacyFolder.isEmpty() ? paths::legacyDatabaseFolder() : services.legacyFolder;
    m_legacyDbPath = LegacyReader::databasePath(legacyFolder);
    loadLegacyAppNames();
}

NotificationListener::~NotificationListener()
{
    // The catch-up posts its main-thread steps to this object; it must be done before we go.
    m_catchUp.waitForFinished();
    if (m_pollTimer)
        m_clock.cancel(m_pollTimer);
}

void NotificationListener::setNotifications(const QList<CapturedNotification>& list)
{
    // Callers on the main thread fetch right before they assign.
    m_shownTicket = ++m_fetchTickets;
    m_notifications = list;
    emit notificationsChanged();
}

bool NotificationListener::publishFetched(const QList<CapturedNotification>& list, quint64 ticket)
{
    // The catch-up's page reaches the main thread later than it was read; a capture or poll that
    // published in between showed a newer state of the archive, which stays.
    if (ticket < m_shownTicket)
        return false;
    m_shownTicket = ticket;
    m_notifications = list;
    emit notificationsChanged();
    return true;
}

void NotificationListener::postToMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// --- start

void NotificationListener::start()
{
    if (m_isStarted)
        return;
    m_isStarted = true;

    // Attach the Accessibility observer (or log that it waits for the permission) and listen to
    // the workspace's sleep, wake, launch and termination events.
    m_ax->start();

    QTimer::singleShot(0, this, [this] {
        // The stored cursors are in place before any trigger can fire, so an early poll starts
        // where the last run stopped (within the retention period) instead of at the beginning.
        const QDateTime now = m_clock.now();
        const std::optional<double> cutoff = m_preferences.retentionDays() >= 1
            ? std::optional<double>(time2001::cutoffBefore(time2001::fromDateTime(now), m_preferences.retentionDays(), kSecondsPerDay))
            : std::nullopt;
        applyRestoredCursors(restoreCursors(now), cutoff);
        startCatchUp();
        startUsernotedWatch();
        startLegacyWatch();
    });
}

void NotificationListener::startAXObserver() { m_ax->startAXObserver(); }

void NotificationListener::stopAXObserver() { m_ax->stopAXObserver(); }

void NotificationListener::registerWorkspaceObservers() { m_ax->registerWorkspaceObservers(); }

void NotificationListener::captureAX(const CapturedNotification& notification) { m_ax->captureAX(notification); }

// --- cursors

NotificationListener::RestoredCursors NotificationListener::restoreCursors(const QDateTime& now) const
{
    RestoredCursors c;
    c.recId = m_store.lastSeenUsernotedRecId();
    const double stored = m_defaults.doubleValue(QStringLiteral("lastSeenUsernotedTimestamp"));
    const double fallback = time2001::fromDateTime(now) - kCatchUpFallbackSeconds;
    c.startTime = stored > 0 ? stored : fallback;
    c.recIds = m_store.lastSeenUsernotedRecIds();
    c.noteId = m_store.lastSeenSystemNoteId();
    return c;
}

void NotificationListener::applyRestoredCursors(const RestoredCursors& c, std::optional<double> cutoff)
{
    // Live polls store what they read without a retention test, so their time cursor never
    // starts before the retention cut-off. Cursors only move forward here: a poll that already
    // read past the restored point keeps its place.
    double time = c.startTime;
    QSet<qint64> ids = c.recIds;
    if (cutoff && *cutoff > time) {
        time = *cutoff;
        ids.clear();
    }
    if (time > m_lastSeenTimestamp) {
        m_lastSeenTimestamp = time;
        m_lastSeenRecIds = ids;
    } else if (time == m_lastSeenTimestamp) {
        m_lastSeenRecIds.unite(ids);
    }
    m_lastSeenRecId = std::max(m_lastSeenRecId, c.recId);
    m_lastSeenNoteId = std::max(m_lastSeenNoteId, c.noteId);
}

// --- usernoted database

void NotificationListener::startUsernotedWatch()
{
    if (m_fileWatcher->watch(m_usernotedDbPath + QStringLiteral("-wal"))) {
        m_usernotedWatch = true;
        m_diagnostics.setDbStatus(QStringLiteral("Watcher active (WAL)"));
        m_diagnostics.log(QStringLiteral("File watcher active on WAL"), Level::success, Category::usernoted);
    }
    if (!m_pollTimer) {
        m_lastPollDueMs = m_clock.now().toMSecsSinceEpoch();
        scheduleNextPoll();
    }
    m_diagnostics.setDbStatus(QStringLiteral("Polling every 30s"));
    m_diagnostics.log(QStringLiteral("Poll timer active (30s interval)"), Level::info, Category::usernoted);
    m_diagnostics.startPollCountdown();
}

void NotificationListener::scheduleNextPoll()
{
    // Fixed rate: every 30 s after the start, whatever a poll costs; missed ticks merge into one.
    const qint64 nowMs = m_clock.now().toMSecsSinceEpoch();
    m_lastPollDueMs = std::max(m_lastPollDueMs + kPollIntervalMs, nowMs);
    m_pollTimer = m_clock.singleShot(static_cast<int>(m_lastPollDueMs - nowMs), this, [this] {
        scheduleNextPoll();
        pollUsernoted();
    });
}

void NotificationListener::onFileWritten(const QString& path)
{
    if (m_usernotedWatch && path == m_usernotedDbPath + QStringLiteral("-wal"))
        pollUsernoted();
    else if (m_legacyWatch && path == m_legacyDbPath)
        pollLegacy();
}

bool NotificationListener::isExcluded(const QString& bundleId) const
{
    // Read afresh for every record: a change to the list applies to the very next one.
    const QJsonValue v = m_defaults.value(QStringLiteral("excludedBundleIds"));
    if (!v.isArray())
        return false;
    const QJsonArray list = v.toArray();
    for (const QJsonValue& item : list)
        if (item.isString() && item.toString() == bundleId)
            return true;
    return false;
}

QString NotificationListener::formatTimestamp(double seconds)
{
    if (!std::isfinite(seconds))
        return QString::number(seconds);
    const double magnitude = std::fabs(seconds);
    QString text;
    if (seconds == 0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
        text = QLocale::c().toString(seconds, 'f', QLocale::FloatingPointShortest);
        if (!text.contains(u'.'))
            text += QStringLiteral(".0");
    } else {
        text = QLocale::c().toString(seconds, 'e', QLocale::FloatingPointShortest);
    }
    return text;
}

void NotificationListener::pollUsernoted()
{
    m_diagnostics.setIsPolling(true);
    m_diagnostics.log(QStringLiteral("Polling usernoted DB (ts: ") + formatTimestamp(m_lastSeenTimestamp) + u')',
        Level::activity, Category::usernoted);
    m_diagnostics.startPollCountdown();
    const QList<CapturedNotification> records = readUsernoted(m_lastSeenTimestamp);
    if (records.isEmpty()) {
        m_diagnostics.log(QStringLiteral("Poll complete — no new records"), Level::info, Category::usernoted);
        return;
    }
    m_diagnostics.log(QStringLiteral("Found ") + QString::number(records.size()) + QStringLiteral(" new record(s)"),
        Level::success, Category::usernoted);
    for (const CapturedNotification& n : records) {
        if (isExcluded(n.appBundleId))
            continue;
        if (m_store.insertSystem(n)) {
            m_diagnostics.setCapturedTotal(m_diagnostics.capturedTotal() + 1);
            m_diagnostics.log(QStringLiteral("Captured notification from [") + n.appName + u']', Level::success,
                Category::usernoted);
        }
    }
    setNotifications(m_store.fetch(kPageSize));
}

QList<CapturedNotification> NotificationListener::readUsernoted(double since)
{
    const UsernotedReader::Result r = UsernotedReader::read(m_usernotedDbPath, since, m_lastSeenRecIds,
        KeyedArchive::Screening::Full, [this](const QString& id) { return displayName(id); });
    if (!r.opened)
        return {}; // a database that does not open leaves every cursor as it was

    if (m_lastSeenTimestamp < r.maxTime) {
        m_lastSeenTimestamp = r.maxTime;
        m_lastSeenRecIds = r.idsAtMax;
        m_store.saveUsernotedCursor(m_lastSeenRecIds, m_lastSeenTimestamp);
    } else if (r.maxTime == m_lastSeenTimestamp && !r.idsAtMax.isEmpty()) {
        m_lastSeenRecIds.unite(r.idsAtMax);
        m_store.saveUsernotedCursor(m_lastSeenRecIds, m_lastSeenTimestamp);
    }

    if (!r.records.isEmpty()) {
        qint64 highest = r.records.first().noteId;
        for (const auto& n : r.records)
            highest = std::max(highest, n.noteId);
        if (m_lastSeenRecId < highest) {
            m_lastSeenRecId = highest;
            m_store.saveLastSeenUsernotedRecId(highest);
            postToMain([this, highest] { m_diagnostics.setLastSeenRecId(highest); });
        }
    }
    return r.records;
}

std::pair<QString, QString> NotificationListener::decodeUsernotedBlob(const QByteArray& blob)
{
    return UsernotedReader::decodeBlob(blob, KeyedArchive::Screening::Full);
}

QString NotificationListener::longestArchivedString(const QByteArray& bytes)
{
    return KeyedArchive::longestArchivedString(bytes, KeyedArchive::Screening::Full);
}

QString NotificationListener::lookupAppIdentifier(qint64 appId, sqlite3* db)
{
    return UsernotedReader::lookupAppIdentifier(db, appId);
}

QString NotificationListener::displayName(const QString& bundleId) const
{
    const QList<RunningApp> apps = m_workspace.runningApps();
    for (const RunningApp& app : apps) {
        if (app.bundleId != bundleId)
            continue;
        if (!app.localizedName.isEmpty())
            return app.localizedName;
        break;
    }
    return UsernotedReader::lastPiece(bundleId);
}

// --- legacy database

void NotificationListener::loadLegacyAppNames()
{
    m_legacyAppNameCache = LegacyReader::loadAppNames(m_legacyDbPath);
}

void NotificationListener::startLegacyWatch()
{
    if (m_legacyWatch)
        return;
    m_legacyWatch = m_fileWatcher->watch(m_legacyDbPath);
}

void NotificationListener::pollLegacy()
{
    const QList<CapturedNotification> records = readLegacy(m_lastSeenNoteId);
    if (records.isEmpty())
        return;
    qint64 highest = records.first().noteId;
    for (const auto& n : records)
        highest = std::max(highest, n.noteId);
    m_lastSeenNoteId = static_cast<int>(highest);
    m_store.saveLastSeenSystemNoteId(highest);
    for (const CapturedNotification& n : records) {
        if (isExcluded(n.appBundleId))
            continue;
        if (m_store.insertSystem(n)) {
            m_diagnostics.setCapturedTotal(m_diagnostics.capturedTotal() + 1);
            m_diagnostics.log(QStringLiteral("Notification from [") + n.appName + u']', Level::success, Category::legacy);
        }
    }
    setNotifications(m_store.fetch(kPageSize));
}

QList<CapturedNotification> NotificationListener::readLegacy(int since)
{
    return LegacyReader::read(m_legacyDbPath, since, m_legacyAppNameCache,
        [this](const QString& id) { return displayName(id); }, m_clock.now());
}

std::optional<CapturedNotification> NotificationListener::decodeLegacy(const QByteArray& blob, int noteId, int appId) const
{
    return LegacyReader::decode(blob, noteId, appId, m_legacyAppNameCache,
        [this](const QString& id) { return displayName(id); }, m_clock.now());
}

std::optional<qint64> NotificationListener::archiveUIDIndex(PropertyList::Node value)
{
    return KeyedArchive::archiveUIDIndex(value);
}

std::optional<QString> NotificationListener::resolveArchivedString(PropertyList::Node reference, PropertyList::Node objects)
{
    return KeyedArchive::resolveArchivedString(reference, objects);
}

std::optional<double> NotificationListener::resolveArchivedTime(PropertyList::Node reference, PropertyList::Node objects)
{
    return KeyedArchive::resolveArchivedTime(reference, objects);
}

// --- start-up catch-up

UsernotedReader::Result NotificationListener::readUsernotedCatchUp(const QString& path, const QSet<qint64>& seenAtStart,
    double startTime)
{
    return UsernotedReader::read(path, startTime, seenAtStart, KeyedArchive::Screening::WithoutEndings, nullptr);
}

QList<CapturedNotification> NotificationListener::readLegacyCatchUp(const QString& path, int since, const QDateTime& now)
{
    return LegacyReader::read(path, since, std::nullopt, nullptr, now);
}

std::pair<QString, QString> NotificationListener::decodeRecordPlist(const QByteArray& blob)
{
    return UsernotedReader::decodeBlob(blob, KeyedArchive::Screening::WithoutEndings);
}

std::optional<CapturedNotification> NotificationListener::decodeRecordArchive(const QByteArray& blob, int noteId, int appId,
    const LegacyReader::AppNames& appNames, const QDateTime& now)
{
    return LegacyReader::decode(blob, noteId, appId, appNames, nullptr, now);
}

bool NotificationListener::isCatchUpRunning() const { return m_catchUp.isRunning(); }

void NotificationListener::startCatchUp()
{
    if (m_catchUp.isRunning())
        return;
    // Everything the task needs of the engine is copied here, on the main thread.
    const QString usernotedPath = m_usernotedDbPath;
    const QString legacyPath = m_legacyDbPath;
    const qint64 retentionDays = m_preferences.retentionDays();
    const QDateTime now = m_clock.now();
    m_catchUp = QtConcurrent::run(&BackgroundPool::pool(), [this, usernotedPath, legacyPath, retentionDays, now] {
        BackgroundPool::lowerCurrentThreadPriority();
        runCatchUp(usernotedPath, legacyPath, retentionDays, now);
    });
}

void NotificationListener::runCatchUp(QString usernotedPath, QString legacyPath, qint64 retentionDays, QDateTime now)
{
    // Runs on a pool thread. It reads and writes only the archive (thread-safe) and the settings
    // (thread-safe); every change of the engine and the diagnostics is posted to the main thread,
    // where the steps run in the order they were posted.
    const quint64 loadedTicket = ++m_fetchTickets;
    const QList<CapturedNotification> loaded = m_store.fetch(kPageSize);
    postToMain([this, loaded, loadedTicket] {
        // When a capture published a newer page meanwhile, that page is what the load would read
        // now, and the captures counted so far may or may not be in this older one.
        const bool current = publishFetched(loaded, loadedTicket);
        m_diagnostics.setCapturedTotal(current
                ? loaded.size()
                : std::max<qint64>(m_diagnostics.capturedTotal(), m_notifications.size()));
        m_diagnostics.log(QStringLiteral("Cofra loaded — ") + QString::number(loaded.size()) + QStringLiteral(" notifications"),
            Level::success, Category::cofra);
    });

    const double now2001 = time2001::fromDateTime(now);
    const std::optional<double> cutoff = retentionDays >= 1
        ? std::optional<double>(time2001::cutoffBefore(now2001, retentionDays, kSecondsPerDay))
        : std::nullopt;
    const RestoredCursors restored = restoreCursors(now);
    postToMain([this, restored, cutoff] {
        applyRestoredCursors(restored, cutoff);
        m_diagnostics.setLastSeenRecId(m_lastSeenRecId);
        m_diagnostics.log(QStringLiteral("Resuming from timestamp ") + formatTimestamp(restored.startTime), Level::info,
            Category::usernoted);
    });

    // The system database.
    const UsernotedReader::Result system = readUsernotedCatchUp(usernotedPath, restored.recIds, restored.startTime);
    if (!system.records.isEmpty()) {
        double newest = system.deliveredDates.first();
        qint64 highest = system.records.first().noteId;
        for (qsizetype i = 0; i < system.records.size(); ++i) {
            newest = std::max(newest, system.deliveredDates[i]);
            highest = std::max(highest, system.records[i].noteId);
        }
        if (newest > restored.startTime) {
            QSet<qint64> ids;
            for (qsizetype i = 0; i < system.records.size(); ++i)
                if (system.deliveredDates[i] == newest)
                    ids.insert(system.records[i].noteId);
            m_store.saveUsernotedCursor(ids, newest);
            m_store.saveLastSeenUsernotedRecId(highest);
            postToMain([this, ids, newest, highest] {
                if (newest > m_lastSeenTimestamp) {
                    m_lastSeenTimestamp = newest;
                    m_lastSeenRecIds = ids;
                } else if (newest == m_lastSeenTimestamp) {
                    m_lastSeenRecIds.unite(ids);
                }
                m_lastSeenRecId = std::max(m_lastSeenRecId, highest);
                m_diagnostics.setLastSeenRecId(m_lastSeenRecId);
            });
        }
        for (qsizetype i = 0; i < system.records.size(); ++i) {
            if (cutoff && system.deliveredDates[i] < *cutoff)
                continue;
            if (isExcluded(system.records[i].appBundleId))
                continue;
            m_store.insertSystem(system.records[i]);
        }
        const quint64 ticket = ++m_fetchTickets;
        const QList<CapturedNotification> page = m_store.fetch(kPageSize);
        postToMain([this, page, ticket] { publishFetched(page, ticket); });
    }

    // The legacy database.
    const int noteCursor = m_store.lastSeenSystemNoteId();
    postToMain([this, noteCursor] { m_lastSeenNoteId = std::max(m_lastSeenNoteId, noteCursor); });
    const QList<CapturedNotification> legacy = readLegacyCatchUp(legacyPath, noteCursor, now);
    if (legacy.isEmpty())
        return;
    qint64 highestNote = legacy.first().noteId;
    for (const auto& n : legacy)
        highestNote = std::max(highestNote, n.noteId);
    postToMain([this, highestNote] { m_lastSeenNoteId = std::max<int>(m_lastSeenNoteId, static_cast<int>(highestNote)); });
    m_store.saveLastSeenSystemNoteId(highestNote);
    bool kept = false;
    for (const auto& n : legacy) {
        if (cutoff && time2001::fromDateTime(n.timestamp) < *cutoff)
            continue;
        kept = true;
        if (!isExcluded(n.appBundleId))
            m_store.insertSystem(n);
    }
    if (!kept)
        return;
    const quint64 ticket = ++m_fetchTickets;
    const QList<CapturedNotification> page = m_store.fetch(kPageSize);
    postToMain([this, page, ticket] { publishFetched(page, ticket); });
}

} // namespace bc
