#include "archive/ArchiveActions.h"

#include "archive/ArchiveListModel.h"
#include "archive/InlineBanner.h"
#include "archive/InlineBannerStrip.h"
#include "capture/NotificationListener.h"
#include "store/CofraStore.h"

#include <QClipboard>
#include <climits>
#include <QGuiApplication>
#include <QStringList>

namespace bc {

ArchiveActions::ArchiveActions(ArchiveListModel& model, CofraStore& store, InlineBannerStrip& banner, Clock& clock,
    QObject* parent)
    : QObject(parent), m_model(model), m_store(store), m_banner(banner), m_clock(clock)
{
    connect(&m_model, &ArchiveListModel::loadedCountChanged, this, &ArchiveActions::refreshTotalCount);
}

void ArchiveActions::refreshTotalCount() { m_model.setCofraTotalCount(m_store.count()); }

void ArchiveActions::reloadPage() { m_model.listener().setNotifications(m_store.fetch(m_model.loadLimit())); }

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
    m_store.deleteById(static_cast<int>(n.dbId));
    QSet<QUuid> ids = m_model.selectedIds();
    ids.remove(n.id);
    m_model.setSelectedIds(ids);
    reloadPage();
}

void ArchiveActions::deleteSelected()
{
    const QSet<QUuid> selected = m_model.selectedIds();
    QList<qint64> rows;
    for (const auto& n : m_model.page())
        if (selected.contains(n.id))
            rows.append(n.dbId);
    // One store call per row, in page order.
    for (qint64 dbId : rows)
        m_store.deleteById(static_cast<int>(dbId));
    m_model.exitSelectionMode();
    reloadPage();
}

void ArchiveActions::deleteAllFrom(const QString& appName)
{
    m_store.deleteApp(appName);
    reloadPage();
    if (m_model.selectedApp() == appName)
        m_model.setSelectedApp(ArchiveListModel::kAllApps);
    QSet<QString> collapsed = m_model.collapsedGroups();
    collapsed.remove(appName);
    m_model.setCollapsedGroups(collapsed);
    m_model.pruneSelectionToPage();
}

void ArchiveActions::deleteAllFromDate(const QString& dayKey)
{
    m_store.deleteDay(dayKey);
    reloadPage();
    QSet<QString> collapsed = m_model.collapsedGroups();
    collapsed.remove(dayKey);
    m_model.setCollapsedGroups(collapsed);
    m_model.pruneSelectionToPage();
}

void ArchiveActions::deleteAll()
{
    m_store.deleteAll();
    m_model.listener().setNotifications({});
    m_model.setLoadLimit(ArchiveListModel::kPageSize);
    m_model.exitSelectionMode();
    m_model.setSelectedApp(ArchiveListModel::kAllApps);
    m_model.setCollapsedGroups({});
}

void ArchiveActions::togglePin(const CapturedNotification& n)
{
    m_store.togglePin(static_cast<int>(n.dbId));
    reloadPage();
}

void ArchiveActions::loadOlder()
{
    // Page sizes pass through the database as 32-bit integers.
    const int limit = m_model.loadLimit() > INT_MAX - ArchiveListModel::kPageSize ? INT_MAX
                                                                                 : m_model.loadLimit() + ArchiveListModel::kPageSize;
    m_model.setLoadLimit(limit);
    reloadPage();
    refreshTotalCount();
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
