#include "capture/NotificationListener.h"

#include "capture/AXObserver.h"
#include "capture/RecordKey.h"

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
#include "store/SettingsKeys.h"

#include <QLocale>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <utility>

namespace bc {

namespace {

using Level = DiagnosticEntry::Level;
using Category = DiagnosticEntry::Category;

// How far back a first start reads.
constexpr double kCatchUpFallbackSeconds = 30 * 86400.0;
constexpr double kSecondsPerDay = 86400.0;

template <class T>
T& orShared(T* given, T& (*shared)())
{
    return given ? *given : shared();
}

std::optional<double> retentionCutoff(double now2001, qint64 retentionDays)
{
    return retentionDays >= 1 ? std::optional<double>(time2001::cutoffBefore(now2001, retentionDays, kSecondsPerDay))
                              : std::nullopt;
}

// How far back a record not yet seen is read when it is dated before the time cursor (a record
// delivered while the program was away, with a date from before the clock was set back): as
// far as a first start reads, and never before the retention period, which would only store it
// to delete it at the next launch.
double unseenReach(double now2001, std::optional<double> cutoff)
{
    const double reach = now2001 - kCatchUpFallbackSeconds;
    return cutoff ? std::max(reach, *cutoff) : reach;
}

// What a read found at a cursor it did not trust, for the log.
QString distrustReason(RecordKey::Found found, bool legacy)
{
    switch (found) {
    case RecordKey::Found::unkeyed:
        return QStringLiteral("saved without the key of its record");
    case RecordKey::Found::withoutUuid:
        return QStringLiteral("saved without the uuid of its record");
    case RecordKey::Found::none:
        return legacy ? QStringLiteral("the legacy database holds no note of that id")
                      : QStringLiteral("the database holds no record of that id");
    case RecordKey::Found::other:
        return legacy ? QStringLiteral("another note holds that id") : QStringLiteral("another record holds that id");
    case RecordKey::Found::same:
        break;
    }
    return {};
}

} // namespace

NotificationListener::NotificationListener(QObject* parent) : NotificationListener(Services {}, parent) {}

NotificationListener::NotificationListener(Services services, QObject* parent)
    : QObject(parent)
    , m_store(orShared(services.store, &CofraStore::shared))
    , m_diagnostics(orShared(services.diagnostics, &DiagnosticsStore::shared))
    , m_preferences(orShared(services.preferences, &PreferencesStore::shared))
    , m_defaults(orShared(services.defaults, &UserDefaults::standard))
    , m_excluded(m_defaults)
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
    m_ax->setPublisher([this](const QList<CapturedNotification>& list, quint64 readNumber) {
        publishFetched(FetchedPage { readNumber, list });
    });
    connect(m_ax, &AXObserver::observerChanged, this, [this](bool attached) { m_hasAXObserver = attached; });

    if (!m_fileWatcher)
        m_fileWatcher = new InotifyFileWatcher(this);
    // A write event only schedules a poll; the poll runs in a later step of the event loop.
    connect(m_fileWatcher, &FileWatcher::fileWritten, this, &NotificationListener::onFileWritten, Qt::QueuedConnection);

    const auto singleShotTimer = [this](int ms, std::function<void()> fn) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(ms);
        connect(timer, &QTimer::timeout, this, std::move(fn));
        return timer;
    };
    m_usernotedSettle = singleShotTimer(kSettleMs, [this] { requestUsernotedPoll(true); });
    m_usernotedRecheck = singleShotTimer(kRecheckMs, [this] { requestUsernotedPoll(false); });
    m_legacySettle = singleShotTimer(kSettleMs, [this] { requestLegacyPoll(true); });
    m_legacyRecheck = singleShotTimer(kRecheckMs, [this] { requestLegacyPoll(false); });

    m_usernotedDbPath = services.usernotedDbPath.isEmpty() ? paths::usernotedDatabase() : services.usernotedDbPath;
    const QString legacyFolder = services.legacyFolder.isEmpty() ? paths::legacyDatabaseFolder() : services.legacyFolder;
    m_legacyDbPath = LegacyReader::databasePath(legacyFolder);
    loadLegacyAppNames();
}

NotificationListener::~NotificationListener()
{
    // A pass posts its main-thread steps to this object; it must be done before we go. A long
    // catch-up ends at its next transaction and the next launch goes on from its cursors.
    m_stopping = true;
    m_jobFuture.waitForFinished();
    if (m_pollTimer)
        m_clock.cancel(m_pollTimer);
}

void NotificationListener::setNotifications(const QList<CapturedNotification>& list)
{
    // Counts as read now: pages read before are older.
    m_shownReadNumber = CofraStore::takeReadNumber();
    m_notifications = list;
    emit notificationsChanged();
}

NotificationListener::FetchedPage NotificationListener::fetchPage(int limit)
{
    FetchedPage page;
    page.list = m_store.fetch(limit, &page.readNumber);
    return page;
}

bool NotificationListener::publishFetched(const FetchedPage& page)
{
    if (page.readNumber < m_shownReadNumber)
        return false;
    m_shownReadNumber = page.readNumber;
    m_notifications = page.list;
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
        applyRestoredCursors(restoreCursors(now),
            retentionCutoff(time2001::fromDateTime(now), m_preferences.retentionDays()));
        // The watchers look at the files before the catch-up reads them: a read of a database
        // without a log can leave one beside it, which would be watched by chance.
        startUsernotedWatch();
        startLegacyWatch();
        startCatchUp();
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
    c.rec = m_store.usernotedRecCursor();
    const double stored = settings::read(m_defaults, settings::lastSeenUsernotedTimestamp);
    const double now2001 = time2001::fromDateTime(now);
    c.startTime = stored > 0 ? stored : now2001 - kCatchUpFallbackSeconds;
    c.recIds = m_store.lastSeenUsernotedRecIds();
    if (c.startTime > now2001) {
        // Ahead of the clock: set back since the cursor was saved, or taken from a record dated
        // in the future. Reading from now would pass over what was delivered before the launch
        // and not yet archived: resume at the newest system record archived instead (or as
        // without a cursor when there is none). What the archive holds or the user deleted does
        // not come twice, and the id cursor keeps out what was processed up to now and left out.
        c.startTime = m_store.newestSystemRecordTime(now2001).value_or(now2001 - kCatchUpFallbackSeconds);
        c.recIds.clear();
        c.passedUntil = now2001;
    }
    c.note = m_store.systemNoteCursor();
    return c;
}

void NotificationListener::applyRestoredCursors(const RestoredCursors& c, std::optional<double> cutoff)
{
    // The time cursor never starts before the retention cut-off: what lies before it is not
    // stored. Cursors only move forward here: a poll that already read past the restored point
    // keeps its place.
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
    m_lastSeenRec.advanceTo(c.rec);
    m_lastSeenPassedUntil = std::max(m_lastSeenPassedUntil, c.passedUntil);
    m_lastSeenNote.advanceTo(c.note);
}

void NotificationListener::applyUsernotedCursor(const UsernotedCursor& cursor, bool replace)
{
    const qint64 recId = m_lastSeenRec.id;
    if (replace) {
        m_lastSeenTimestamp = cursor.timestamp;
        m_lastSeenRecIds = cursor.recIds;
        m_lastSeenRec = cursor.recCursor();
        m_lastSeenPassedUntil = cursor.passedUntil;
    } else {
        if (cursor.timestamp > m_lastSeenTimestamp) {
            m_lastSeenTimestamp = cursor.timestamp;
            m_lastSeenRecIds = cursor.recIds;
        } else if (cursor.timestamp == m_lastSeenTimestamp) {
            m_lastSeenRecIds.unite(cursor.recIds);
        }
        m_lastSeenRec.advanceTo(cursor.recCursor());
        m_lastSeenPassedUntil = std::max(m_lastSeenPassedUntil, cursor.passedUntil);
    }
    if (m_lastSeenRec.id != recId)
        m_diagnostics.setLastSeenRecId(m_lastSeenRec.id);
}

void NotificationListener::applyNoteCursor(const IdCursor& note, bool replace)
{
    if (replace)
        m_lastSeenNote = note;
    else
        m_lastSeenNote.advanceTo(note);
}

UsernotedCursor NotificationListener::usernotedCursor() const
{
    return UsernotedCursor { m_lastSeenTimestamp, m_lastSeenRecIds, m_lastSeenRec.id, m_lastSeenRec.key,
        m_lastSeenPassedUntil };
}

CapturePass::Context NotificationListener::passContext(double now, std::optional<double> cutoff, double unseenSince)
{
    return CapturePass::Context { m_store, [this](const QString& bundleId) { return isExcluded(bundleId); }, now, cutoff,
        unseenSince, &m_stopping };
}

void NotificationListener::logUnreadable(const CapturePass::Outcome& outcome, DiagnosticEntry::Category category)
{
    const bool legacy = category == Category::legacy;
    if (!outcome.notStarted.isEmpty()) {
        m_diagnostics.log(legacy
                ? QStringLiteral("Could not read the legacy database: %1 — nothing read; the next change tries again")
                      .arg(outcome.notStarted)
                : QStringLiteral("Could not read the database: %1 — nothing read; the next poll tries again")
                      .arg(outcome.notStarted),
            Level::warning, category);
        return;
    }
    if (outcome.distrusted) {
        // A cursor saved by an earlier version (without its key, or without its record's uuid) is
        // checked once: no warning.
        m_diagnostics.log(legacy
                ? QStringLiteral("Note-id cursor %1: %2 — the legacy database is imported from its start")
                      .arg(outcome.distrustedId)
                      .arg(distrustReason(*outcome.distrusted, true))
                : QStringLiteral("Record-id cursor %1: %2 — the database is read from its start")
                      .arg(outcome.distrustedId)
                      .arg(distrustReason(*outcome.distrusted, false)),
            *outcome.distrusted == RecordKey::Found::unkeyed || *outcome.distrusted == RecordKey::Found::withoutUuid
                ? Level::info
                : Level::warning,
            category);
    }
    if (!outcome.readFailure.isEmpty()) {
        m_diagnostics.log(QStringLiteral("Read stopped early: %1 — the rest will be read at the next poll")
                              .arg(outcome.readFailure),
            Level::warning, category);
    }
    // The legacy rows are counted at every read and never read: said again only when they change.
    if (legacy) {
        if (outcome.unusable == m_legacyUnusableLogged)
            return;
        m_legacyUnusableLogged = outcome.unusable;
    }
    if (outcome.unusable > 0) {
        m_diagnostics.log(legacy
                ? QStringLiteral("Skipped %1 legacy notification(s) whose note id is not an integer").arg(outcome.unusable)
                : QStringLiteral("Skipped %1 record(s) whose id is not an integer or whose date is not a finite number")
                      .arg(outcome.unusable),
            Level::warning, category);
    }
}

void NotificationListener::logWriteFailure(DiagnosticEntry::Category category)
{
    m_diagnostics.log(QStringLiteral("Archive write failed — records not stored will be read again at the next poll"),
        Level::warning, category);
}

// --- the passes, one at a time

bool NotificationListener::isBusy() const
{
    return m_job != Job::None || m_catchUpDue || m_usernotedPollDue || m_legacyPollDue || m_usernotedSettle->isActive()
        || m_usernotedRecheck->isActive() || m_legacySettle->isActive() || m_legacyRecheck->isActive()
        || (m_legacyAppNamesLoad.isValid() && !m_legacyAppNamesLoad.isFinished());
}

void NotificationListener::requestUsernotedPoll(bool afterWrite)
{
    m_usernotedPollDue = true;
    m_usernotedPollAfterWrite = m_usernotedPollAfterWrite || afterWrite;
    runNextJob();
}

void NotificationListener::requestLegacyPoll(bool afterWrite)
{
    m_legacyPollDue = true;
    m_legacyPollAfterWrite = m_legacyPollAfterWrite || afterWrite;
    runNextJob();
}

void NotificationListener::runNextJob()
{
    if (m_job != Job::None)
        return;
    if (m_catchUpDue) {
        m_catchUpDue = false;
        // Everything the task needs of the engine is copied here, on the main thread.
        runOnWorker(Job::CatchUp, [this, usernotedPath = m_usernotedDbPath, legacyPath = m_legacyDbPath,
                                      retentionDays = m_preferences.retentionDays(), now = m_clock.now()] {
            runCatchUp(usernotedPath, legacyPath, retentionDays, now);
        });
        return;
    }
    // Both layers due: the one that did not run last goes first.
    const bool legacyFirst = m_legacyPollDue && (!m_usernotedPollDue || m_lastJob == Job::UsernotedPoll);
    if (legacyFirst) {
        m_legacyPollDue = false;
        beginLegacyPoll(std::exchange(m_legacyPollAfterWrite, false));
    } else if (m_usernotedPollDue) {
        m_usernotedPollDue = false;
        beginUsernotedPoll(std::exchange(m_usernotedPollAfterWrite, false));
    }
}

void NotificationListener::runOnWorker(Job job, std::function<void()> work)
{
    m_job = job;
    m_lastJob = job;
    m_jobFuture = QtConcurrent::run(&BackgroundPool::pool(), [this, work = std::move(work)] {
        BackgroundPool::lowerCurrentThreadPriority();
        work();
        // After the pass's own main-thread steps.
        postToMain([this] {
            m_job = Job::None;
            runNextJob();
        });
    });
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
        m_lastPollDueMs = m_clock.monotonicMs();
        scheduleNextPoll();
    }
    m_diagnostics.setDbStatus(QStringLiteral("Polling every 30s"));
    m_diagnostics.log(QStringLiteral("Poll timer active (30s interval)"), Level::info, Category::usernoted);
    m_diagnostics.startPollCountdown();
}

void NotificationListener::scheduleNextPoll()
{
    // Fixed rate: every 30 s after the start, whatever a poll costs; missed ticks merge into one.
    // Counted on the monotonic clock, so setting the wall clock neither stalls nor hurries it.
    const qint64 nowMs = m_clock.monotonicMs();
    m_lastPollDueMs = std::max(m_lastPollDueMs + kPollIntervalMs, nowMs);
    m_pollTimer = m_clock.singleShot(static_cast<int>(m_lastPollDueMs - nowMs), this, [this] {
        scheduleNextPoll();
        pollUsernoted();
    });
}

void NotificationListener::onFileWritten(const QString& path)
{
    if (m_usernotedWatch && path == m_usernotedDbPath + QStringLiteral("-wal"))
        settleThenPoll(m_usernotedSettle, m_usernotedBurst);
    else if (m_legacyWatch && path == m_legacyDbPath)
        settleThenPoll(m_legacySettle, m_legacyBurst);
}

void NotificationListener::settleThenPoll(QTimer* settle, QElapsedTimer& burst)
{
    // Every event of a burst starts the wait again, so the poll follows the last one; a burst
    // that goes on gets its poll all the same.
    if (!settle->isActive())
        burst.start();
    if (burst.elapsed() < kLongestSettleMs - kSettleMs)
        settle->start();
}

bool NotificationListener::isExcluded(const QString& bundleId) const
{
    // Asked for every record: a change to the list applies to the very next one.
    return m_excluded.holds(bundleId);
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

void NotificationListener::pollUsernoted() { requestUsernotedPoll(false); }

void NotificationListener::beginUsernotedPoll(bool afterWrite)
{
    m_diagnostics.setIsPolling(true);
    m_diagnostics.log(QStringLiteral("Polling usernoted DB (ts: ") + formatTimestamp(m_lastSeenTimestamp) + u')',
        Level::activity, Category::usernoted);
    m_diagnostics.startPollCountdown();
    const UsernotedCursor from = usernotedCursor();
    const double now = m_clock.now2001();
    // Records older than the retention period are passed, not stored: the retention at launch
    // deleted them, and no read brings them back. Records not yet seen are read back to it at most.
    const std::optional<double> cutoff = retentionCutoff(now, m_preferences.retentionDays());
    const double reach = unseenReach(now, cutoff);
    // The running apps as they are now; the worker names the records' apps from this list.
    const QList<RunningApp> apps = m_workspace.runningApps();
    runOnWorker(Job::UsernotedPoll, [this, from, now, cutoff, reach, apps, afterWrite] {
        const CapturePass::UsernotedOutcome outcome = CapturePass::usernoted(passContext(now, cutoff, reach),
            m_usernotedDbPath, from, KeyedArchive::Screening::Full,
            [&apps](const QString& id) { return displayName(apps, id); });
        const FetchedPage page = outcome.found > 0 ? fetchPage() : FetchedPage {};
        postToMain([this, outcome, page, afterWrite] { finishUsernotedPoll(outcome, page, afterWrite); });
    });
}

void NotificationListener::finishUsernotedPoll(const CapturePass::UsernotedOutcome& outcome, const FetchedPage& page,
    bool afterWrite)
{
    applyUsernotedCursor(outcome.cursor, outcome.distrusted.has_value());
    if (outcome.recordCount)
        m_diagnostics.setDbRecordCount(*outcome.recordCount);
    logUnreadable(outcome, Category::usernoted);
    if (outcome.found == 0) {
        if (outcome.notStarted.isEmpty())
            m_diagnostics.log(QStringLiteral("Poll complete — no new records"), Level::info, Category::usernoted);
        if (afterWrite)
            m_usernotedRecheck->start();
        return;
    }
    m_diagnostics.log(QStringLiteral("Found ") + QString::number(outcome.found) + QStringLiteral(" new record(s)"),
        Level::success, Category::usernoted);
    reportPoll(outcome, QStringLiteral("Captured notification from ["), Category::usernoted, page);
}

void NotificationListener::reportPoll(const CapturePass::Outcome& outcome, const QString& capturedLine,
    DiagnosticEntry::Category category, const FetchedPage& page)
{
    m_diagnostics.setCapturedTotal(m_diagnostics.capturedTotal() + outcome.added);
    for (const QString& appName : outcome.recentlyAdded)
        m_diagnostics.log(capturedLine + appName + u']', Level::success, category);
    if (outcome.failed)
        logWriteFailure(category);
    publishFetched(page);
}

QList<CapturedNotification> NotificationListener::readUsernoted(double since)
{
    UsernotedCursor from = usernotedCursor();
    from.timestamp = since;
    const QList<RunningApp> apps = m_workspace.runningApps();
    const double now = m_clock.now2001();
    return UsernotedReader::read(m_usernotedDbPath, from, now, KeyedArchive::Screening::Full,
        [&apps](const QString& id) { return displayName(apps, id); },
        unseenReach(now, retentionCutoff(now, m_preferences.retentionDays())))
        .records;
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
    return displayName(m_workspace.runningApps(), bundleId);
}

QString NotificationListener::displayName(const QList<RunningApp>& apps, const QString& bundleId)
{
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
    // An outside database: read on a worker, not in the main thread's launch.
    m_legacyAppNamesLoad = QtConcurrent::run(&BackgroundPool::pool(), [path = m_legacyDbPath] {
        BackgroundPool::lowerCurrentThreadPriority();
        return LegacyReader::loadAppNames(path);
    });
}

const LegacyReader::AppNames& NotificationListener::legacyAppNameCache() const
{
    if (m_legacyAppNamesLoad.isValid()) {
        m_legacyAppNameCache = m_legacyAppNamesLoad.result();
        m_legacyAppNamesLoad = {};
    }
    return m_legacyAppNameCache;
}

void NotificationListener::startLegacyWatch()
{
    if (m_legacyWatch)
        return;
    m_legacyWatch = m_fileWatcher->watch(m_legacyDbPath);
}

void NotificationListener::pollLegacy() { requestLegacyPoll(false); }

void NotificationListener::beginLegacyPoll(bool afterWrite)
{
    const IdCursor since = m_lastSeenNote;
    const QDateTime now = m_clock.now();
    const QList<RunningApp> apps = m_workspace.runningApps();
    const double now2001 = time2001::fromDateTime(now);
    const std::optional<double> cutoff = retentionCutoff(now2001, m_preferences.retentionDays());
    runOnWorker(Job::LegacyPoll, [this, since, now, now2001, cutoff, apps, afterWrite] {
        const CapturePass::LegacyOutcome outcome = CapturePass::legacy(passContext(now2001, cutoff), m_legacyDbPath, since,
            [&apps](const QString& id) { return displayName(apps, id); }, now);
        const FetchedPage page = outcome.found > 0 ? fetchPage() : FetchedPage {};
        postToMain([this, outcome, page, afterWrite] { finishLegacyPoll(outcome, page, afterWrite); });
    });
}

void NotificationListener::finishLegacyPoll(const CapturePass::LegacyOutcome& outcome, const FetchedPage& page,
    bool afterWrite)
{
    applyNoteCursor(outcome.note, outcome.distrusted.has_value());
    // The app table the poll read, from the file it read: a construction's read still at work
    // describes the file as it was then.
    if (outcome.opened && outcome.notStarted.isEmpty()) {
        m_legacyAppNamesLoad = {};
        m_legacyAppNameCache = outcome.appNames;
    }
    logUnreadable(outcome, Category::legacy);
    if (outcome.found == 0) {
        if (afterWrite)
            m_legacyRecheck->start();
        return;
    }
    reportPoll(outcome, QStringLiteral("Notification from ["), Category::legacy, page);
}

QList<CapturedNotification> NotificationListener::readLegacy(qint64 since)
{
    // The note at the engine's own cursor is known by its key; any other is checked from the start.
    const IdCursor from { since, since == m_lastSeenNote.id ? m_lastSeenNote.key : QString() };
    return LegacyReader::read(m_legacyDbPath, from, [this](const QString& id) { return displayName(id); }, m_clock.now());
}

std::optional<CapturedNotification> NotificationListener::decodeLegacy(const QByteArray& blob, qint64 noteId,
    qint64 appId) const
{
    return LegacyReader::decode(blob, noteId, appId, legacyAppNameCache(),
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
    double startTime, const IdCursor& lastSeenRec, double now)
{
    return UsernotedReader::read(path, UsernotedCursor { startTime, seenAtStart, lastSeenRec.id, lastSeenRec.key }, now,
        KeyedArchive::Screening::WithoutEndings, nullptr,
        std::isfinite(now) ? unseenReach(now, std::nullopt) : UsernotedReader::kNoReach);
}

QList<CapturedNotification> NotificationListener::readLegacyCatchUp(const QString& path, const IdCursor& since,
    const QDateTime& now)
{
    return LegacyReader::read(path, since, nullptr, now);
}

std::optional<CapturedNotification> NotificationListener::decodeRecordArchive(const QByteArray& blob, qint64 noteId,
    qint64 appId, const LegacyReader::AppNames& appNames, const QDateTime& now)
{
    return LegacyReader::decode(blob, noteId, appId, appNames, nullptr, now);
}

bool NotificationListener::isCatchUpRunning() const
{
    return m_catchUpDue || (m_job == Job::CatchUp && m_jobFuture.isRunning());
}

void NotificationListener::startCatchUp()
{
    if (m_catchUpDue || m_job == Job::CatchUp)
        return;
    m_catchUpDue = true;
    runNextJob();
}

void NotificationListener::runCatchUp(QString usernotedPath, QString legacyPath, qint64 retentionDays, QDateTime now)
{
    // Runs on a pool thread. It reads and writes only the archive (thread-safe) and the settings
    // (thread-safe); every change of the engine and the diagnostics is posted to the main thread,
    // where the steps run in the order they were posted. No poll runs meanwhile: the engine's
    // cursor fields are this task's until its last step.
    const FetchedPage loaded = fetchPage();
    postToMain([this, loaded] {
        // When a capture published a newer page meanwhile, that page is what the load would read
        // now, and the captures counted so far may or may not be in this older one.
        const bool current = publishFetched(loaded);
        m_diagnostics.setCapturedTotal(current
                ? loaded.list.size()
                : std::max<qint64>(m_diagnostics.capturedTotal(), m_notifications.size()));
        m_diagnostics.log(QStringLiteral("Cofra loaded — ") + QString::number(loaded.list.size())
                + QStringLiteral(" notifications"),
            Level::success, Category::cofra);
    });

    const double now2001 = time2001::fromDateTime(now);
    const std::optional<double> cutoff = retentionCutoff(now2001, retentionDays);
    const RestoredCursors restored = restoreCursors(now);
    postToMain([this, restored, cutoff] {
        applyRestoredCursors(restored, cutoff);
        m_diagnostics.setLastSeenRecId(m_lastSeenRec.id);
        m_diagnostics.log(QStringLiteral("Resuming from timestamp ") + formatTimestamp(restored.startTime), Level::info,
            Category::usernoted);
    });
    // Records not yet seen that are dated before the time cursor: read back to the reach of a
    // first start at most, and not before the retention period.
    const CapturePass::Context context = passContext(now2001, cutoff, unseenReach(now2001, cutoff));

    // The system database: records older than the retention period move the cursors, unstored.
    const CapturePass::UsernotedOutcome system = CapturePass::usernoted(context, usernotedPath,
        UsernotedCursor { restored.startTime, restored.recIds, restored.rec.id, restored.rec.key, restored.passedUntil },
        KeyedArchive::Screening::WithoutEndings, nullptr);
    const FetchedPage systemPage = system.found > 0 ? fetchPage() : FetchedPage {};
    postToMain([this, system, systemPage] {
        applyUsernotedCursor(system.cursor, system.distrusted.has_value());
        if (system.recordCount)
            m_diagnostics.setDbRecordCount(*system.recordCount);
        logUnreadable(system, Category::usernoted);
        if (system.failed)
            logWriteFailure(Category::usernoted);
        if (system.found > 0)
            publishFetched(systemPage);
    });

    // The legacy database.
    const IdCursor noteCursor = m_store.systemNoteCursor();
    postToMain([this, noteCursor] { m_lastSeenNote.advanceTo(noteCursor); });
    const CapturePass::LegacyOutcome legacy = CapturePass::legacy(context, legacyPath, noteCursor, nullptr, now);
    postToMain([this, legacy] {
        if (legacy.distrusted)
            applyNoteCursor(legacy.note, true);
        logUnreadable(legacy, Category::legacy);
    });
    if (legacy.found > 0) {
        const FetchedPage legacyPage = legacy.keptAny ? fetchPage() : FetchedPage {};
        postToMain([this, legacy, legacyPage] {
            applyNoteCursor(legacy.note, false);
            if (legacy.failed)
                logWriteFailure(Category::legacy);
            if (legacy.keptAny)
                publishFetched(legacyPage);
        });
    }
}

} // namespace bc
