#pragma once
// The archive window's operations that change the archive or the window's state: copying,
// pinning, the deletions (one row, the selection, an app, a day, everything), loading older
// rows, opening a row's app with the banner that reports it. Every archive change goes through
// the store and is followed by a reload of the page the listener publishes.
//
// The deletions of an app, a day, the selection and everything can take long on a large archive:
// they run on a worker thread, which also reads the new page and count, and the page is
// published on the main thread when they are done. The window's archive changes happen in the
// order they were asked for: one asked while a deletion runs waits for it.

#include "archive/AppLauncher.h"
#include "capture/NotificationListener.h"
#include "store/CapturedNotification.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

namespace bc {

class ArchiveWindowState;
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
    // Waits for a deletion still running.
    ~ArchiveActions() override;

    // cofraTotalCount from the store.
    void refreshTotalCount();
    // The newest loadLimit rows, pinned first, published as the page.
    void reloadPage();

    void showBanner(const InlineBanner& banner);
    // Title and body joined by a line feed, empty ones left out; nothing to copy leaves the
    // clipboard as it was.
    void copyNotification(const CapturedNotification& n);
    void copyFocusedNotification();
    void deleteNotification(const CapturedNotification& n);
    void deleteSelected();
    void deleteAllFrom(const QString& appName);
    void deleteAllFromDate(const QString& dayKey);
    void deleteAll();
    void togglePin(const CapturedNotification& n);
    void loadOlder();
    // A deletion runs, or archive changes wait for one.
    bool isBusy() const { return !m_queue.isEmpty(); }

    // Double click outside selection mode: focus the row and open its app.
    void handleDoubleTap(const CapturedNotification& n);
    // Opens the row's app and shows the banner for the outcome (none when the app just opened).
    AppLauncher::OpenResult openInApp(const CapturedNotification& n);

signals:
    // The last queued archive change is done.
    void idle();

private:
    // What a deletion on the worker hands back: the page to publish and the archive's count.
    struct Reloaded {
        NotificationListener::FetchedPage page;
        int total = 0;
    };
    // One archive change: `work` runs on the worker thread when given (with the page size to
    // read), then `done` on the main thread with its result.
    struct Change {
        std::function<Reloaded(CofraStore&, int pageSize)> work;
        std::function<void(const Reloaded&)> done;
    };

    // Runs the change now when nothing is queued, else after what is.
    void enqueue(Change change);
    void runNext();
    // The work of a deletion: delete, then read the page and count.
    static std::function<Reloaded(CofraStore&, int)> deletingThenReading(std::function<void(CofraStore&)> deletion);
    void publish(const Reloaded& r);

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
