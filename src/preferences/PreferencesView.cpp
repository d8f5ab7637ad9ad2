/*
 * Hosts the preferences window: a tab bar over a stack of the four tab forms. The forms are added
 * in enum order, so int(tab) indexes both the tab items and the pages. Selecting a tab switches
 * the page and animates the top-level window's height to fit it. The view also holds state the
 * tabs read and act on: permission readings announced by permissionsChanged, the database size
 * computed on a worker, the excluded-apps sheet, and the backup flow. That flow runs from a
 * warning alert through the save panel to a background copy, and each worker result returns to the
 * main thread through a guarded pointer.
 */
#include "preferences/PreferencesView.h"

#include "capture/AXObserver.h"
#include "capture/NotificationListener.h"
#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/BackgroundPool.h"
#include "platform/L10n.h"
#include "platform/Paths.h"
#include "platform/SavePanel.h"
#include "preferences/ExcludedAppsView.h"
#include "preferences/GeneralTab.h"
#include "preferences/PermissionsTab.h"
#include "preferences/PrefTabItem.h"
#include "preferences/PrivacyTab.h"
#include "preferences/StorageTab.h"
#include "store/CofraStore.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QDate>
#include <QEasingCurve>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QShowEvent>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace bc {

namespace {

constexpr int kTabBarHeight = 52;
constexpr int kResizeMs = 180;

// The desktop's ease-in-ease-out timing curve.
QEasingCurve easeInEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// What the backup's alert says of a destination that is one of the program's own files.
QString refusalMessage(SaveChoice::Refusal refusal)
{
    // Any refusal other than settings gets the live-archive message.
    return refusal == SaveChoice::Refusal::settings ? L10n::text(QStringLiteral("prefs.storage.backup.error.settingsFile"))
                                                    : L10n::text(QStringLiteral("prefs.storage.backup.error.liveArchive"));
}

} // namespace

PreferencesView::PreferencesView(PreferencesStore& prefs, NotificationListener& listener, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_listener(listener)
{
    setObjectName(QStringLiteral("preferencesView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("tabBar"));
    bar->setFixedHeight(kTabBarHeight);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    for (PrefTab tab : allPrefTabs()) {
        auto* item = new PrefTabItem(tab);
        // Only the starting tab is selected at first.
        item->setSelected(tab == m_selectedTab);
        // Clicking an item selects its tab. Clicking the tab that is already selected does
        // nothing, because setSelectedTab returns early.
        connect(item, &QAbstractButton::clicked, this, [this, tab] { setSelectedTab(tab); });
        bl->addWidget(item, 1);
        m_items.append(item);
    }
    v->addWidget(bar);
    v->addWidget(new ui::Divider);

    m_stack = new QStackedWidget;
    // The stack has the fixed width kWidth, the same width windowHeightFor measures content at.
    m_stack->setFixedWidth(kWidth);
    m_general = new GeneralTab(*this);
    m_storage = new StorageTab(*this);
    m_privacy = new PrivacyTab(*this);
    m_permissions = new PermissionsTab(*this);
    // The order of addWidget sets the indices that setCurrentIndex(int(tab)) and tabContent rely
    // on, so it must match the enum.
    for (QWidget* w : { static_cast<QWidget*>(m_general), static_cast<QWidget*>(m_storage),
             static_cast<QWidget*>(m_privacy), static_cast<QWidget*>(m_permissions) })
        m_stack->addWidget(w);
    m_stack->setCurrentIndex(int(m_selectedTab));
    // The stack is centred horizontally and takes the remaining height.
    v->addWidget(m_stack, 1, Qt::AlignHCenter);

    m_resize = new QVariantAnimation(this);
    m_resize->setDuration(kResizeMs);
    m_resize->setEasingCurve(easeInEaseOut());
    // The permissions tab's note comes and goes with what the capture found (the tab follows the
    // same signal first): the window follows its content.
    connect(this, &PreferencesView::permissionsChanged, this, [this] {
        if (m_selectedTab == PrefTab::permissions)
            resizeWindow(m_selectedTab);
    });
}

PreferencesView::~PreferencesView()
{
    // The sheet is a child; let it go before the tabs it may call back into.
    delete m_sheet.data();
}

void PreferencesView::setSelectedTab(PrefTab tab)
{
    // Selecting the current tab again emits no signal and starts no resize.
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    for (PrefTabItem* item : m_items)
        item->setSelected(item->tab() == tab);
    m_stack->setCurrentIndex(int(tab));
    // Emitted before the resize starts.
    emit selectedTabChanged(tab);
    resizeWindow(tab);
}

// value() gives nullptr for an index outside the list.
PrefTabItem* PreferencesView::tabItem(PrefTab tab) const { return m_items.value(int(tab)); }

QWidget* PreferencesView::tabContent(PrefTab tab) const { return m_stack->widget(int(tab)); }

int PreferencesView::windowHeightFor(PrefTab tab) const
{
    // The cast relies on every page in the stack being a PreferencesForm.
    const auto* form = static_cast<const PreferencesForm*>(tabContent(tab));
    // The window grows beyond the tab's fixed height only by how far the content overflows it. For
    // permissions, content 300 high gives 313 + 40 = 353, while content 200 high gives 313.
    return windowHeight(tab) + std::max(0, form->contentHeightFor(kWidth) - contentHeight(tab));
}

ExcludedAppsView* PreferencesView::excludedAppsSheet() const { return m_sheet; }

void PreferencesView::resizeWindow(PrefTab tab)
{
    // The window is found by its localised title among the top-level widgets. When none matches,
    // nothing is resized.
    const QString title = L10n::text(QStringLiteral("prefs.window.title"));
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && w->windowTitle() == title) {
            window = w;
            break;
        }
    if (!window)
        return;
    // Qt places a window by its top-left corner: changing only the height keeps the top edge
    // where it is and moves the bottom one.
    const int height = windowHeightFor(tab);
    // Returns early when the running animation already ends at this height, or, when idle, when
    // the window already has it. This keeps repeated calls from restarting the animation.
    if (m_resize->state() == QAbstractAnimation::Running ? m_resize->endValue().toInt() == height
                                                           : window->height() == height)
        return;
    m_resize->stop();
    // Drops the earlier connection, so only this window follows the animation.
    disconnect(m_resize, &QVariantAnimation::valueChanged, nullptr, nullptr);
    QPointer<QWidget> target(window);
    connect(m_resize, &QVariantAnimation::valueChanged, window, [target](const QVariant& value) {
        if (target)
            target->setFixedHeight(value.toInt());
    });
    // Starts from the current height, so an interrupted animation carries on from wherever it left
    // the window.
    m_resize->setStartValue(window->height());
    m_resize->setEndValue(height);
    m_resize->start();
}

void PreferencesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show skips the refresh, as PermissionsTab's show does.
    if (event->spontaneous())
        return;
    refreshDatabaseSize();
    refreshPermissions();
}

void PreferencesView::setCofraSize(const QString& text)
{
    m_cofraSize = text;
    emit cofraSizeChanged(text);
}

void PreferencesView::refreshDatabaseSize()
{
    QPointer<PreferencesView> self(this);
    // The locale is captured here and used by the worker to format the size.
    const QLocale locale;
    // The worker touches no widget. The text comes back through a queued call on qApp, and the
    // QPointer drops it if the view is gone by then.
    BackgroundPool::pool().start([self, locale] {
        // The file with its write-ahead log, where the latest rows are until a checkpoint.
        CofraStats sizes;
        sizes.readFileSizes(CofraStore::shared().dbPath());
        const qint64 bytes = sizes.sizeBytes();
        // One decimal in SI units: 1,500,000 bytes reads as 1.5 MB.
        const QString text = locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
        QMetaObject::invokeMethod(qApp, [self, text] {
            if (self)
                self->setCofraSize(text);
        }, Qt::QueuedConnection);
    });
}

void PreferencesView::readAccessibility()
{
    m_axEnabled = Accessibility::shared().isProcessTrusted();
    const std::optional<bool> found = m_listener.axObserver().notificationCentreFound();
    // Counts as missing only when the observer has a result and it says not found. No result yet
    // counts as not missing.
    m_notificationCentreMissing = found.has_value() && !*found;
}

void PreferencesView::refreshPermissions()
{
    readAccessibility();
    // Full Disk Access is inferred from whether the system database can be read.
    m_fdaEnabled = paths::systemDatabaseReadable();
    emit permissionsChanged();
}

void PreferencesView::recheckAccessibility()
{
    readAccessibility();
    // Each recheck emits the same signal, so the tab repaints both rows, the other one from its
    // last reading.
    emit permissionsChanged();
}

void PreferencesView::recheckFullDiskAccess()
{
    m_fdaEnabled = paths::systemDatabaseReadable();
    emit permissionsChanged();
}

void PreferencesView::setShowExcludedAppsSheet(bool shown)
{
    if (shown == m_showExcludedAppsSheet)
        return;
    m_showExcludedAppsSheet = shown;
    if (shown) {
        auto* sheet = new ExcludedAppsView(m_prefs, this);
        m_sheet = sheet;
        // The handler acts only for the current sheet, so an older sheet that finishes late cannot
        // clear a newer one.
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            if (m_sheet == sheet)
                setShowExcludedAppsSheet(false);
        });
        sheet->open();
    } else if (ExcludedAppsView* sheet = m_sheet) {
        // m_sheet is cleared first, so the finished handler, if it runs for this sheet, finds it
        // no longer current.
        m_sheet = nullptr;
        sheet->hide();
        sheet->deleteLater();
    }
}

QString PreferencesView::proposedBackupName(const QDate& day)
{
    // The name is built from the given day in a year-month-day pattern.
    return QStringLiteral("cofra-backup-") + QLocale().toString(day, QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".db");
}

void PreferencesView::exportBackup()
{
    // Only one backup runs at a time, and requests made while a copy runs are ignored.
    if (m_backupRunning)
        return;
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.title = L10n::text(QStringLiteral("prefs.storage.backup.alert.title"));
    alert.message = L10n::text(QStringLiteral("prefs.storage.backup.alert.body"));
    alert.buttons = { { L10n::text(QStringLiteral("action.continue")), AlertButton::Role::normal },
        { L10n::text(QStringLiteral("action.cancel")), AlertButton::Role::cancel } };
    QPointer<PreferencesView> self(this);
    // Answer 0 is the first button, Continue. Any other answer, or a view that is gone, ends the
    // flow here.
    Alerts::shared().present(window(), alert, [self](int answer) {
        if (!self || answer != 0)
            return;
        SaveRequest request;
        request.title = L10n::text(QStringLiteral("prefs.storage.backup.panel.title"));
        request.proposedName = proposedBackupName();
        request.nameFilters = { L10n::text(QStringLiteral("prefs.storage.backup.panel.filter")) };
        // A name typed without an extension is a database all the same.
        request.defaultSuffix = QStringLiteral("db");
        // choose returns only once the panel closes, so the view may be gone by then, which is why
        // it is checked again.
        const SaveChoice destination = SavePanel::shared().choose(self->window(), request);
        if (!self)
            return;
        // A destination refused as one of the program's own files is reported, and the backup
        // finishes as failed before any copy starts.
        if (destination.isRefused()) {
            self->showBackupError(refusalMessage(destination.refusal));
            emit self->backupFinished(false);
            return;
        }
        // copyBackup ignores an empty path and then emits no signal.
        self->copyBackup(destination.path);
    });
}

void PreferencesView::copyBackup(const QString& destination)
{
    if (destination.isEmpty() || m_backupRunning)
        return;
    // The flag is set on the main thread before the worker starts and is cleared only in the
    // queued reply.
    m_backupRunning = true;
    emit backupRunningChanged(true);
    QPointer<PreferencesView> self(this);
    QThreadPool::globalInstance()->start([self, destination] {
        const BackupResult result = CofraStore::shared().backup(destination);
        QMetaObject::invokeMethod(qApp, [self, result] {
            if (!self)
                return;
            self->m_backupRunning = false;
            emit self->backupRunningChanged(false);
            // A refusal found by the store is reported ahead of the store's error text. In every
            // case backupFinished carries result.ok.
            if (result.refusal() != OwnFile::none)
                self->showBackupError(refusalMessage(result.refusal()));
            else if (!result.ok)
                self->showBackupError(result.error);
            emit self->backupFinished(result.ok);
        }, Qt::QueuedConnection);
    });
}

void PreferencesView::showBackupError(const QString& message)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.title = L10n::text(QStringLiteral("prefs.storage.backup.error.title"));
    alert.message = message;
    Alerts::shared().present(window(), alert);
}

} // namespace bc
