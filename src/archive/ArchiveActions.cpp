#include "archive/ArchiveActions.h"

#include "archive/ArchiveWindowState.h"
#include "archive/InlineBanner.h"
#include "archive/InlineBannerStrip.h"
#include "capture/NotificationListener.h"
#include "store/CofraStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <climits>

namespace bc {

ArchiveActions::ArchiveActions(ArchiveWindowState& model, CofraStore& store, InlineBannerStrip& banner, Clock& clock,
    QObject* parent)
    : QObject(parent), m_model(model), m_store(store), m_banner(banner), m_clock(clock)
{
    connect(&m_model, &ArchiveWindowState::loadedCountChanged, this, &ArchiveActions::refreshTotalCount);
}

ArchiveActions::~ArchiveActions() { m_running.waitForFinished(); }

void ArchiveActions::refreshTotalCount()
{
    m_model.setCofraTotalCount(m_publishedTotal ? *m_publishedTotal : m_store.count());
}

void ArchiveActions::reloadPage()
{
    NotificationListener::FetchedPage page;
    page.list = m_store.fetch(m_model.loadLimit(), &page.readNumber);
    m_model.listener().publishFetched(page);
}

// --- order of the archive changes -----------------------------------------------------------------

void ArchiveActions::enqueue(Change change)
{
    m_queue.append(std::move(change));
    if (m_queue.size() == 1)
        runNext();
}

void ArchiveActions::runNext()
{
    // The head stays queued while it runs, so a change it asks for waits behind it.
    while (!m_queue.isEmpty()) {
        if (m_queue.first().work) {
            auto work = m_queue.first().work;
            const int pageSize = m_model.loadLimit();
            CofraStore* store = &m_store;
            m_running = QtConcurrent::run([this, work = std::move(work), pageSize, store] {
                Reloaded result = work(*store, pageSize);
                // Posted to this object: dropped if it is gone by then (its destructor waits here).
                QMetaObject::invokeMethod(this, [this, result = std::move(result)] {
                    const auto done = m_queue.first().done;
                    done(result);
                    m_queue.removeFirst();
                    runNext();
                }, Qt::QueuedConnection);
            });
            return;
        }
        const auto done = m_queue.first().done;
        done({});
        m_queue.removeFirst();
    }
    emit idle();
}

std::function<ArchiveActions::Reloaded(CofraStore&, int)> ArchiveActions::deletingThenReading(
    std::function<void(CofraStore&)> deletion)
{
    return [deletion = std::move(deletion)](CofraStore& store, int pageSize) {
        deletion(store);
        Reloaded r;
        r.page.list = store.fetch(pageSize, &r.page.readNumber);
        r.total = store.count();
        return r;
    };
}

void ArchiveActions::publish(const Reloaded& r)
{
    // The count came with the page: the window need not ask the store again for it. A capture
    // shown while the deletion ran was read later and stays.
    m_publishedTotal = r.total;
    m_model.listener().publishFetched(r.page);
    m_publishedTotal.reset();
}

void ArchiveActions::showBanner(const InlineBanner& banner) { m_banner.showBanner(banner); }

void ArchiveActions::copyNotification(const CapturedNotification& n)
{
    QStringList parts;
    for (const QString& text : { n.title, n.body })
        if (!text.isEmpty())
            parts.append(text);
    if (parts.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(parts.join(u'\n'));
}

void ArchiveActions::copyFocusedNotification()
{
    if (const auto n = m_model.focusedNotification())
        copyNotification(*n);
}

void ArchiveActions::deleteNotification(const CapturedNotification& n)
{
    enqueue({ nullptr, [this, n](const Reloaded&) {
                 m_store.deleteById(n.dbId);
                 QSet<QUuid> ids = m_model.selectedIds();
                 ids.remove(n.id);
                 m_model.setSelectedIds(ids);
                 reloadPage();
             } });
}

void ArchiveActions::deleteSelected()
{
    const QSet<QUuid> selected = m_model.selectedIds();
    QList<qint64> rows;
    for (const auto& n : m_model.page())
        if (selected.contains(n.id))
            rows.append(n.dbId);
    enqueue({ deletingThenReading([rows](CofraStore& store) {
                 // One store call per row, in page order.
                 for (qint64 dbId : rows)
                     store.deleteById(dbId);
             }),
        [this](const Reloaded& r) {
            m_model.exitSelectionMode();
            publish(r);
        } });
}

void ArchiveActions::deleteAllFrom(const QString& appName)
{
    enqueue({ deletingThenReading([appName](CofraStore& store) { store.deleteApp(appName); }),
        [this, appName](const Reloaded& r) {
            publish(r);
            if (m_model.selectedApp() == appName)
                m_model.setSelectedApp(ArchiveWindowState::kAllApps);
            QSet<QString> collapsed = m_model.collapsedGroups();
            collapsed.remove(appName);
            m_model.setCollapsedGroups(collapsed);
            m_model.pruneSelectionToPage();
        } });
}

void ArchiveActions::deleteAllFromDate(const QString& dayKey)
{
    enqueue({ deletingThenReading([dayKey](CofraStore& store) { store.deleteDay(dayKey); }),
        [this, dayKey](const Reloaded& r) {
            publish(r);
            QSet<QString> collapsed = m_model.collapsedGroups();
            collapsed.remove(dayKey);
            m_model.setCollapsedGroups(collapsed);
            m_model.pruneSelectionToPage();
        } });
}

void ArchiveActions::deleteAll()
{
    enqueue({ deletingThenReading([](CofraStore& store) { store.deleteAll(); }),
        [this](const Reloaded& r) {
            publish(r);
            m_model.setLoadLimit(ArchiveWindowState::kPageSize);
            m_model.exitSelectionMode();
            m_model.setSelectedApp(ArchiveWindowState::kAllApps);
            m_model.setCollapsedGroups({});
        } });
}

void ArchiveActions::togglePin(const CapturedNotification& n)
{
    enqueue({ nullptr, [this, n](const Reloaded&) {
                 m_store.togglePin(n.dbId);
                 reloadPage();
             } });
}

void ArchiveActions::loadOlder()
{
    enqueue({ nullptr, [this](const Reloaded&) {
                 // Page sizes pass through the database as 32-bit integers.
                 const int limit = m_model.loadLimit() > INT_MAX - ArchiveWindowState::kPageSize
                     ? INT_MAX
                     : m_model.loadLimit() + ArchiveWindowState::kPageSize;
                 m_model.setLoadLimit(limit);
                 reloadPage();
                 refreshTotalCount();
             } });
}

void ArchiveActions::handleDoubleTap(const CapturedNotification& n)
{
    if (m_model.selectionMode())
        return;
    m_model.setFocusedNotifId(n.id);
    openInApp(n);
}

AppLauncher::OpenResult ArchiveActions::openInApp(const CapturedNotification& n)
{
    const auto result = AppLauncher::open(n, m_clock);
    switch (result) {
    case AppLauncher::OpenResult::deepLinkOpened:
        showBanner(InlineBanner::deepLinkOpened(n.appName));
        break;
    case AppLauncher::OpenResult::appOpened:
        break;
    case AppLauncher::OpenResult::notFound:
        showBanner(InlineBanner::notInstalled(n));
        break;
    }
    return result;
}

} // namespace bc
