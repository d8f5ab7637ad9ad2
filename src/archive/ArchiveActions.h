#pragma once
// The archive window's operations that change the archive or the window's state: copying,
// pinning, the deletions (one row, the selection, an app, a day, everything), loading older
// rows, opening a row's app with the banner that reports it. Every archive change goes through
// the store and is followed by a reload of the page the listener publishes.
//
// The archive changes and the reads that follow them take long on a large archive or a large
// page: they run on a worker thread, which also reads the new page (and, where it is needed, the
// archive's count) and prepares what the window derives from each row, and the result is
// published on the main thread when they are done. The window's archive changes happen in the
// order they were asked for: one asked while another runs waits for it. The archive's count the
// window shows is read on the worker too, in the same order. When the window goes (the program
// quits), every change asked is made before it is gone; only the reads that would follow them
// are left out.

#include "archive/AppLauncher.h"
#include "archive/ArchiveWindowState.h"
#include "capture/NotificationListener.h"
#include "store/CapturedNotification.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

namespace bc {

class Clock;
class CofraStore;
class InlineBannerStrip;
struct InlineBanner;

class ArchiveActions : public QObject {
    Q_OBJECT
public:
    // The total count is read again whenever the page's number of rows changes.
    ArchiveActions(ArchiveWindowState& model, CofraStore& store, InlineBannerStrip& banner, Clock& clock,
        QObject* parent = nullptr);
    // Waits for the change that runs, then makes the changes queued behind it on this thread.
    ~ArchiveActions() override;

    // cofraTotalCount from the store, read on the worker after the changes asked before.
    void refreshTotalCount();

    void showBanner(const InlineBanner& banner);
    // Title and body joined by a line feed, empty ones left out; nothing to copy leaves the
    // clipboard as it was.
    void copyNotification(const CapturedNotification& n);
    void copyFocusedNotification();
    void deleteNotification(const CapturedNotification& n);
    // The selected rows of the page in one transaction: all of them or, when it fails, none (the
    // page read after it shows them still there).
    void deleteSelected();
    void deleteAllFrom(const QString& appName);
    void deleteAllFromDate(const QString& dayKey);
    void deleteAll();
    void togglePin(const CapturedNotification& n);
    // loadLimit grows at once; the page follows when it has been read.
    void loadOlder();
    // An archive change or a read of the count runs, or waits for one.
    bool isBusy() const { return !m_queue.isEmpty(); }

    // Double click outside selection mode: focus the row and open its app.
    void handleDoubleTap(const CapturedNotification& n);
    // Opens the row's app and shows the banner for the outcome (none when the app just opened).
    AppLauncher::OpenResult openInApp(const CapturedNotification& n);

signals:
    // The last queued archive change is done.
    void idle();

private:
    // What the worker hands back: the page to publish with what the window derives from its rows,
    // and the archive's count, each when it was read.
    struct Reloaded {
        std::optional<NotificationListener::FetchedPage> page;
        std::optional<ArchiveWindowState::PreparedRows> prepared;
        std::optional<int> total;
    };
    // One entry of the window's queue: `edit` (the archive change, when there is one) and then
    // `read` run on the worker thread, then `done` on the main thread with what was read.
    struct Change {
        std::function<void(CofraStore&)> edit;
        std::function<Reloaded(CofraStore&)> read;
        std::function<void(Reloaded&)> done;
        // `read` reads the archive's count alone.
        bool countOnly = false;
    };
    enum class Count { skip, read };

    // Runs the change now when nothing is queued, else after what is.
    void enqueue(Change change);
    void runNext();
    // A read of the count alone waits at the end of the queue: it will read the count after
    // every change asked so far, as a new one would.
    bool countReadWaitsLast() const;
    // The read that follows a change: the page of loadLimit rows as it is when the change is
    // asked, its rows prepared for the window, and the count if asked.
    std::function<Reloaded(CofraStore&)> readingPage(Count count) const;
    void publish(Reloaded& r);

    ArchiveWindowState& m_model;
    CofraStore& m_store;
    InlineBannerStrip& m_banner;
    Clock& m_clock;
    QList<Change> m_queue;
    QFuture<void> m_running;
    // The count read with a published page, used instead of asking the store again.
    std::optional<int> m_publishedTotal;
};

} // namespace bc
