#pragma once
// The capture engine: owns the capture layers, starts them once, and publishes the newest
// archived notifications.
//
// Layers: the Accessibility observer of the notification-centre process, the poller and
// write-ahead-log watcher of the usernoted database, the importer of the legacy database, and a
// start-up catch-up that runs once over what both databases received while the program was not
// running.
//
// The database layers read and store on a worker, one pass at a time: the catch-up first, then
// polls as they were asked for (requests that come while a pass runs merge into one that
// follows). Each pass moves the read cursors only past what the archive committed.

#include "capture/CapturePass.h"
#include "capture/KeyedArchive.h"
#include "capture/LegacyReader.h"
#include "capture/UsernotedReader.h"
#include "store/CapturedNotification.h"
#include "store/DiagnosticEntry.h"
#include "store/ExcludedBundleIds.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

struct sqlite3;
class QTimer;

namespace bc {

class Accessibility;
class AXObserver;
class Clock;
class CofraStore;
class DiagnosticsStore;
class FileWatcher;
class PreferencesStore;
class UserDefaults;
class Workspace;
struct RunningApp;

class NotificationListener : public QObject {
    Q_OBJECT
public:
    // What the engine works with. Every service left null is the process-wide shared one; empty
    // paths are the system's locations under the home folder.
    struct Services {
        CofraStore* store = nullptr;
        DiagnosticsStore* diagnostics = nullptr;
        PreferencesStore* preferences = nullptr;
        UserDefaults* defaults = nullptr;
        Clock* clock = nullptr;
        Workspace* workspace = nullptr;
        Accessibility* accessibility = nullptr;
        FileWatcher* fileWatcher = nullptr; // not owned; null: an inotify watcher of the engine's own
        QString usernotedDbPath;
        QString legacyFolder;
    };

    // Interval of the usernoted poll timer.
    static constexpr int kPollIntervalMs = 30000;
    // A write event is no commit: the writer puts its pages in the log before readers can see
    // them. A poll follows the last of a burst of events after this long, and one that found
    // nothing looks once more after kRecheckMs.
    static constexpr int kSettleMs = 100;
    static constexpr int kRecheckMs = 300;
    // Events that keep coming postpone their poll this long at most.
    static constexpr int kLongestSettleMs = 400;
    // How many archived notifications the engine publishes.
    static constexpr int kPageSize = 500;

    explicit NotificationListener(QObject* parent = nullptr);
    explicit NotificationListener(Services services, QObject* parent = nullptr);
    ~NotificationListener() override;

    // The published page: newest archived notifications, pinned first.
    const QList<CapturedNotification>& notifications() const { return m_notifications; }
    // Replaces the page; announced on every assignment, also of an equal list.
    void setNotifications(const QList<CapturedNotification>& list);
    // The newest archived notifications as one read of the archive saw them (any thread).
    struct FetchedPage {
        quint64 readNumber = 0;
        QList<CapturedNotification> list;
    };
    FetchedPage fetchPage(int limit = kPageSize);
    // Shows a page, unless a page read later is already shown: pages read on other threads reach
    // the main thread later than they were read, and the newer state of the archive stays.
    bool publishFetched(const FetchedPage& page);

    bool isStarted() const { return m_isStarted; }
    // Whether an Accessibility observer is attached.
    bool hasAXObserver() const { return m_hasAXObserver; }

    // Starts capture; only the first call does anything.
    void start();
    // Attaches the Accessibility observer to the notification-centre process.
    void startAXObserver();
    // Detaches it.
    void stopAXObserver();
    void registerWorkspaceObservers();
    // Stores one banner read by the Accessibility layer; counts, logs and publishes it when the
    // archive took it.
    void captureAX(const CapturedNotification& notification);
    // The Accessibility layer.
    AXObserver& axObserver() const { return *m_ax; }

    // --- start-up catch-up
    void startCatchUp();
    // Whether the catch-up waits to run or its worker is at work (its last main-thread steps may
    // still be queued after that).
    bool isCatchUpRunning() const;
    // Whether a catch-up or poll is at work or waits to run, a write event waits to settle, or the
    // construction's read of the legacy app table is not done: whether the engine may still read
    // a system database without being asked again.
    bool isBusy() const;

    // --- usernoted database
    void startUsernotedWatch();
    // Asks for a poll: it runs on a worker, after the pass at work (if any) ends.
    void pollUsernoted();
    // The records delivered since `since`, and those above the record-id cursor dated before it,
    // that the cursors have not passed. The caller waits for the read, which stores and moves
    // nothing.
    QList<CapturedNotification> readUsernoted(double since);
    static std::pair<QString, QString> decodeUsernotedBlob(const QByteArray& blob);
    static QString longestArchivedString(const QByteArray& bytes);
    static QString lookupAppIdentifier(qint64 appId, sqlite3* db);
    // The localized name of a running app with that identifier, else the identifier's last piece.
    QString displayName(const QString& bundleId) const;
    static QString displayName(const QList<RunningApp>& runningApps, const QString& bundleId);

    // --- legacy database
    void startLegacyWatch();
    // Asks for a legacy poll, like pollUsernoted().
    void pollLegacy();
    void loadLegacyAppNames();
    QList<CapturedNotification> readLegacy(qint64 since);
    std::optional<CapturedNotification> decodeLegacy(const QByteArray& blob, qint64 noteId, qint64 appId) const;
    static std::optional<qint64> archiveUIDIndex(PropertyList::Node value);
    static std::optional<QString> resolveArchivedString(PropertyList::Node reference, PropertyList::Node objects);
    static std::optional<double> resolveArchivedTime(PropertyList::Node reference, PropertyList::Node objects);

    // --- the catch-up's readers: no engine field, no stored cursor, no running-app names
    static UsernotedReader::Result readUsernotedCatchUp(const QString& path, const QSet<qint64>& seenAtStart,
        double startTime, const IdCursor& lastSeenRec = {}, double now = UsernotedReader::kNever);
    static QList<CapturedNotification> readLegacyCatchUp(const QString& path, const IdCursor& since,
        const QDateTime& now);
    static std::optional<CapturedNotification> decodeRecordArchive(const QByteArray& blob, qint64 noteId, qint64 appId,
        const LegacyReader::AppNames& appNames, const QDateTime& now);

    // --- state, for the diagnostics and tests
    const QString& legacyDbPath() const { return m_legacyDbPath; }
    // The legacy database's app table as the last legacy poll read it, with its notes, or before
    // the first poll as the engine's construction read it (waits for that read).
    const LegacyReader::AppNames& legacyAppNameCache() const;
    qint64 lastSeenRecId() const { return m_lastSeenRec.id; }
    const IdCursor& lastSeenRec() const { return m_lastSeenRec; }
    double lastSeenTimestamp() const { return m_lastSeenTimestamp; }
    const QSet<qint64>& lastSeenRecIds() const { return m_lastSeenRecIds; }
    qint64 lastSeenNoteId() const { return m_lastSeenNote.id; }
    const IdCursor& lastSeenNote() const { return m_lastSeenNote; }
    bool hasUsernotedWatch() const { return m_usernotedWatch; }
    bool hasPollTimer() const { return m_pollTimer != 0; }
    bool hasLegacyWatch() const { return m_legacyWatch; }

    // Writes a time cursor as the log lines show it: the shortest text that reads back as the
    // same number, always with a fractional part ("0.0", "21.5").
    static QString formatTimestamp(double seconds);

signals:
    void notificationsChanged();

private:
    struct RestoredCursors {
        IdCursor rec;
        double startTime = 0;
        QSet<qint64> recIds;
        double passedUntil = 0; // see UsernotedCursor
        IdCursor note;
    };
    enum class Job { None, CatchUp, UsernotedPoll, LegacyPoll };

    void scheduleNextPoll();
    void onFileWritten(const QString& path);
    void settleThenPoll(QTimer* settle, QElapsedTimer& burst);
    bool isExcluded(const QString& bundleId) const;
    RestoredCursors restoreCursors(const QDateTime& now) const;
    void applyRestoredCursors(const RestoredCursors& cursors, std::optional<double> cutoff);
    // Moves the in-memory usernoted cursors forward to what a pass committed; with replace (the
    // pass read a database that did not hold the record its cursor named from the start) they
    // become the pass's own.
    void applyUsernotedCursor(const UsernotedCursor& cursor, bool replace);
    // The same for the note-id cursor.
    void applyNoteCursor(const IdCursor& note, bool replace);
    // The usernoted cursors the engine holds.
    UsernotedCursor usernotedCursor() const;
    CapturePass::Context passContext(double now, std::optional<double> cutoff,
        double unseenSince = UsernotedReader::kNoReach);
    // Logs a cursor the pass did not trust and the rows it could not read.
    void logUnreadable(const CapturePass::Outcome& outcome, DiagnosticEntry::Category category);
    void logWriteFailure(DiagnosticEntry::Category category);

    // The passes, one at a time.
    void requestUsernotedPoll(bool afterWrite);
    void requestLegacyPoll(bool afterWrite);
    void runNextJob();
    void runOnWorker(Job job, std::function<void()> work);
    void beginUsernotedPoll(bool afterWrite);
    void finishUsernotedPoll(const CapturePass::UsernotedOutcome& outcome, const FetchedPage& page, bool afterWrite);
    void beginLegacyPoll(bool afterWrite);
    void finishLegacyPoll(const CapturePass::LegacyOutcome& outcome, const FetchedPage& page, bool afterWrite);
    // Counts and logs what a poll that found records stored (each capture's line is capturedLine,
    // the app's name and "]"), reports a failed write, and publishes the page.
    void reportPoll(const CapturePass::Outcome& outcome, const QString& capturedLine, DiagnosticEntry::Category category,
        const FetchedPage& page);
    void runCatchUp(QString usernotedPath, QString legacyPath, qint64 retentionDays, QDateTime now);
    // Runs fn on this object's thread, in order with the other steps posted.
    void postToMain(std::function<void()> fn);

    CofraStore& m_store;
    DiagnosticsStore& m_diagnostics;
    PreferencesStore& m_preferences;
    UserDefaults& m_defaults;
    ExcludedBundleIds m_excluded;
    Clock& m_clock;
    Workspace& m_workspace;
    FileWatcher* m_fileWatcher = nullptr;
    AXObserver* m_ax = nullptr;

    QList<CapturedNotification> m_notifications;
    std::atomic<bool> m_stopping { false }; // the engine is going away: passes end early
    quint64 m_shownReadNumber = 0; // the shown page's read of the archive
    QString m_usernotedDbPath;
    bool m_usernotedWatch = false;
    quint64 m_pollTimer = 0;
    qint64 m_lastPollDueMs = 0;
    IdCursor m_lastSeenRec;
    double m_lastSeenTimestamp = 0;
    QSet<qint64> m_lastSeenRecIds;
    double m_lastSeenPassedUntil = 0; // see UsernotedCursor
    IdCursor m_lastSeenNote;
    qint64 m_legacyUnusableLogged = 0; // legacy rows without an integer note id, as last logged
    bool m_legacyWatch = false;
    QString m_legacyDbPath;
    // The app table is read on a worker from the construction on, and taken over when first used.
    mutable QFuture<LegacyReader::AppNames> m_legacyAppNamesLoad;
    mutable LegacyReader::AppNames m_legacyAppNameCache;
    bool m_isStarted = false;
    bool m_hasAXObserver = false;

    Job m_job = Job::None; // the pass at work, until its last main-thread step has run
    Job m_lastJob = Job::None;
    QFuture<void> m_jobFuture;
    bool m_catchUpDue = false;
    bool m_usernotedPollDue = false;
    bool m_usernotedPollAfterWrite = false;
    bool m_legacyPollDue = false;
    bool m_legacyPollAfterWrite = false;
    QTimer* m_usernotedSettle = nullptr;
    QTimer* m_usernotedRecheck = nullptr;
    QTimer* m_legacySettle = nullptr;
    QTimer* m_legacyRecheck = nullptr;
    QElapsedTimer m_usernotedBurst; // since the first event the settle timer waits for
    QElapsedTimer m_legacyBurst;
};

} // namespace bc
