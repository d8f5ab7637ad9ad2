#include "archive/ArchiveActions.h"

#include "archive/ArchiveWindowState.h"
#include "archive/InlineBanner.h"
#include "archive/InlineBannerStrip.h"
#include "capture/NotificationListener.h"
#include "platform/Allocator.h"
#include "platform/BackgroundPool.h"
#include "store/CofraStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <climits>

namespace bc {

ArchiveActions::ArchiveActions(ArchiveWindowState& model, CofraStore& store, InlineBannerStrip& banner, Clock& clock,
    QObject* parent)
    : QObject(parent), m_model(model), m_store(store), m_banner(banner), m_clock(clock)
{
    connect(&m_model, &ArchiveWindowState::loadedCountChanged, this, &ArchiveActions::refreshTotalCount);
}

ArchiveActions::~ArchiveActions()
{
    // The head of the queue has run its edit once its job is done. The window and its model may
    // already be gone: the edits behind it are made here without the reads that would show them.
    // Each is one short store call.
    m_running.waitForFinished();
    for (qsizetype i = 1; i < m_queue.size(); ++i)
        if (const auto& edit = m_queue.at(i).edit)
            edit(m_store);
}

void ArchiveActions::refreshTotalCount()
{
    // Inside the publication of a page read with its count: that count is the one.
    if (m_publishedTotal) {
        m_model.setCofraTotalCount(*m_publishedTotal);
        return;
    }
    if (countReadWaitsLast())
        return;
    enqueue({ .edit = nullptr,
        .read = [](CofraStore& store) {
            Reloaded r;
            r.total = store.count();
            return r;
        },
        .done = [this](Reloaded& r) { m_model.setCofraTotalCount(*r.total); },
        .countOnly = true });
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
        if (m_queue.first().read) {
            auto edit = m_queue.first().edit;
            auto read = m_queue.first().read;
            CofraStore* store = &m_store;
            m_running = BackgroundPool::runOnBatchThread([this, edit = std::move(edit), read = std::move(read), store] {
                if (edit)
                    edit(*store);
                Reloaded result = read(*store);
                // Posted to this object: dropped if it is gone by then (its destructor waits here).
                QMetaObject::invokeMethod(this, [this, result = std::move(result)]() mutable {
                    const auto done = m_queue.first().done;
                    done(result);
                    m_queue.removeFirst();
                    runNext();
                }, Qt::QueuedConnection);
            });
            return;
        }
        const auto done = m_queue.first().done;
        Reloaded none;
        done(none);
        m_queue.removeFirst();
    }
    emit idle();
}

bool ArchiveActions::countReadWaitsLast() const
{
    // The head of the queue is the one that runs; the others wait.
    const bool lastWaits = m_queue.size() > 1;
    return lastWaits && m_queue.last().countOnly;
}

std::function<ArchiveActions::Reloaded(CofraStore&)> ArchiveActions::readingPage(Count count) const
{
    // The page size and zone as they are when the change is asked: later changes may alter them
    // before this one runs, and the page it reads must be the one the order of changes gives.
    const int pageSize = m_model.loadLimit();
    const QTimeZone zone = m_model.timeZone();
    return [count, pageSize, zone](CofraStore& store) {
        Reloaded r;
        r.page.emplace();
        r.page->list = store.fetch(pageSize, &r.page->readNumber);
        r.prepared.emplace(r.page->list, zone);
        if (count == Count::read)
            r.total = store.count();
        return r;
    };
}

void ArchiveActions::publish(Reloaded& r)
{
    // The count came with the page: the window need not ask the store again for it. A capture
    // shown while the change ran was read later and stays.
    m_publishedTotal = r.total;
    // The rows of the page before and what was derived from them are let go on a worker thread:
    // freeing a large page holds a thread for milliseconds.
    QList<CapturedNotification> previous = m_model.page();
    if (r.prepared)
        m_model.offerPreparedRows(std::move(r.prepared));
    m_model.listener().publishFetched(*r.page);
    m_publishedTotal.reset();
    // After a large page the heaps hand back what they held for it once the window is quiet:
    // otherwise every thread that read or let go of one keeps its pages.
    constexpr qsizetype kLargePage = 10'000;
    const bool large = previous.size() >= kLargePage || m_model.page().size() >= kLargePage;
    BackgroundPool::pool().start(
        [previous = std::move(previous), spent = m_model.withdrawPreparedRows(), large]() mutable {
            BackgroundPool::lowerCurrentThreadPriority();
            previous = {};
            spent.reset();
            if (large)
                Allocator::returnFreePagesOnceQuiet();
        });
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
    const qint64 dbId = n.dbId;
    enqueue({ .edit = [dbId](CofraStore& store) { store.deleteById(dbId); },
        .read = readingPage(Count::read),
        .done = [this, id = n.id](Reloaded& r) {
            QSet<QUuid> ids = m_model.selectedIds();
            ids.remove(id);
            m_model.setSelectedIds(ids);
            publish(r);
        } });
}

void ArchiveActions::deleteSelected()
{
    const QSet<QUuid> selected = m_model.selectedIds();
    QList<qint64> rows;
    for (const auto& n : m_model.page())
        if (selected.contains(n.id))
            rows.append(n.dbId);
    enqueue({ .edit = [rows](CofraStore& store) { store.deleteByIds(rows); },
        .read = readingPage(Count::read),
        .done = [this](Reloaded& r) {
            m_model.exitSelectionMode();
            publish(r);
        } });
}

void ArchiveActions::deleteAllFrom(const QString& appName)
{
    enqueue({ .edit = [appName](CofraStore& store) { store.deleteApp(appName); },
        .read = readingPage(Count::read),
        .done = [this, appName](Reloaded& r) {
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
    enqueue({ .edit = [dayKey](CofraStore& store) { store.deleteDay(dayKey); },
        .read = readingPage(Count::read),
        .done = [this, dayKey](Reloaded& r) {
            publish(r);
            QSet<QString> collapsed = m_model.collapsedGroups();
            collapsed.remove(dayKey);
            m_model.setCollapsedGroups(collapsed);
            m_model.pruneSelectionToPage();
        } });
}

void ArchiveActions::deleteAll()
{
    enqueue({ .edit = [](CofraStore& store) { store.deleteAll(); },
        .read = readingPage(Count::read),
        .done = [this](Reloaded& r) {
            publish(r);
            m_model.exitSelectionMode();
            m_model.setSelectedApp(ArchiveWindowState::kAllApps);
            m_model.setCollapsedGroups({});
        } });
    // Changes asked after this one read pages of the first size again.
    m_model.setLoadLimit(ArchiveWindowState::kPageSize);
}

void ArchiveActions::togglePin(const CapturedNotification& n)
{
    const qint64 dbId = n.dbId;
    enqueue({ .edit = [dbId](CofraStore& store) { store.togglePin(dbId); },
        .read = readingPage(Count::skip),
        .done = [this](Reloaded& r) { publish(r); } });
}

void ArchiveActions::loadOlder()
{
    // Page sizes pass through the database as 32-bit integers.
    const int limit = m_model.loadLimit() > INT_MAX - ArchiveWindowState::kPageSize
        ? INT_MAX
        : m_model.loadLimit() + ArchiveWindowState::kPageSize;
    m_model.setLoadLimit(limit);
    enqueue({ .edit = nullptr,
        .read = readingPage(Count::read),
        .done = [this](Reloaded& r) {
            publish(r);
            m_model.setCofraTotalCount(*r.total);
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
