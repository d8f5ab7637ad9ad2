/*
 * Builds the sheet: a header, a stacked body with the empty state on page 0 and the inset list on
 * page 1, and a footer with the count and Done. A click on a row's switch and Space on the list's
 * current row both reach switchClicked. It either drops the bundle id at once, or keeps the entry
 * in m_pendingExclude and asks through an alert whose answer picks one of the three outcomes.
 * Every change to the excluded set is written to PreferencesStore, and the store's
 * excludedBundleIdsChanged signal refreshes the model and the footer through showExcluded.
 */
#include "preferences/ExcludedAppsView.h"

#include "platform/Alerts.h"
#include "platform/L10n.h"
#include "preferences/AppExclusionRow.h"
#include "preferences/ExcludedAppsModel.h"
#include "store/PreferencesStore.h"
#include "ui/AppIconResolver.h"
#include "ui/OutsideText.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>
#include <QShowEvent>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

namespace bc {

namespace {

QString t(const char* key) { return L10n::text(QString::fromLatin1(key)); }

// How the confirmation names an app.
QString shownName(const AppEntry& app)
{
    // The name is limited to 120 characters on one line before it goes into the confirmation's
    // title and message.
    return ui::outsideText(ExcludedAppsModel::shownName(app), ui::Lines::single, 120);
}

} // namespace

ExcludedAppsView::ExcludedAppsView(PreferencesStore& prefs, QWidget* parent)
    : QDialog(parent), m_prefs(prefs)
{
    setObjectName(QStringLiteral("excludedAppsSheet"));
    setWindowTitle(t("excludedApps.title"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kWidth, kHeight);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 14, 16, 14);
    header->setSpacing(6);
    header->addWidget(new ui::Label(t("excludedApps.title"), ui::headline()));
    header->addWidget(new ui::Label(t("excludedApps.subtitle"), ui::caption(), ui::Tint::secondary, true));
    v->addLayout(header);
    v->addWidget(new ui::Divider);

    m_body = new QStackedWidget;
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto* ev = new QVBoxLayout(m_empty);
    ev->setContentsMargins(16, 16, 16, 16);
    ev->setSpacing(8);
    ev->addStretch();
    ev->addWidget(new ui::SymbolView(QStringLiteral("tray"), 30, ui::Tint::secondary), 0, Qt::AlignHCenter);
    auto* emptyTitle = new ui::Label(t("excludedApps.empty.title"), ui::body(), ui::Tint::secondary);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    ev->addWidget(emptyTitle);
    auto* emptyText = new ui::Label(t("excludedApps.empty.subtitle"), ui::caption(), ui::Tint::secondary, true);
    emptyText->setAlignment(Qt::AlignHCenter);
    ev->addWidget(emptyText);
    ev->addStretch();
    m_body->addWidget(m_empty);

    m_model = new ExcludedAppsModel(this);
    m_rows = new AppExclusionRow(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("apps"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_rows);
    // Uniform sizes hold because the row delegate's sizeHint always gives the same height.
    m_list->setUniformItemSizes(true);
    // Rows are never selected or edited; the switch is the only control a row has.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(0);
    // The filter catches Space on the list (see eventFilter).
    m_list->installEventFilter(this);
    // Inset: the rows keep a margin from the sheet's edges.
    auto* inset = new QWidget;
    auto* il = new QVBoxLayout(inset);
    il->setContentsMargins(8, 6, 8, 6);
    il->addWidget(m_list);
    m_body->addWidget(inset);
    v->addWidget(m_body, 1);
    v->addWidget(new ui::Divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 12);
    m_count = new ui::Label(QString(), ui::caption(), ui::Tint::secondary);
    m_count->setObjectName(QStringLiteral("footerCount"));
    footer->addWidget(m_count);
    footer->addStretch();
    m_done = new ui::Button(t("action.done"), ui::Button::Kind::prominent);
    m_done->setObjectName(QStringLiteral("done"));
    footer->addWidget(m_done);
    v->addLayout(footer);
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    ui::setDefaultButton(this, m_done);

    connect(m_rows, &AppExclusionRow::switchClicked, this, &ExcludedAppsView::switchClicked);
    connect(&m_prefs, &PreferencesStore::excludedBundleIdsChanged, this, &ExcludedAppsView::showExcluded);
    // An icon resolved later repaints the list's viewport, so rows drawn without their icon pick
    // it up.
    connect(&AppIconResolver::shared(), &AppIconResolver::iconResolved, m_list->viewport(), qOverload<>(&QWidget::update));
    // The count is shown at once. The app list starts empty, which shows page 0 until the first
    // reading arrives.
    showExcluded();
    setApps({});
}

const QList<AppEntry>& ExcludedAppsView::apps() const { return m_model->apps(); }

void ExcludedAppsView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system; only a show made by the program reads
    // the list again.
    if (!event->spontaneous())
        loadApps();
}

void ExcludedAppsView::loadApps()
{
    QPointer<ExcludedAppsView> self(this);
    // distinctApps runs on a pool thread, and its result is posted to qApp's thread. The QPointer
    // drops the result if the sheet is gone by then. When readings overlap, whichever arrives last
    // is shown.
    QThreadPool::globalInstance()->start([self] {
        const QList<AppEntry> apps = CofraStore::shared().distinctApps();
        QMetaObject::invokeMethod(qApp, [self, apps] {
            if (!self)
                return;
            self->setApps(apps);
            // Counted only once a reading is actually shown.
            ++self->m_loadCount;
        }, Qt::QueuedConnection);
    });
}

void ExcludedAppsView::setApps(const QList<AppEntry>& apps)
{
    m_model->setApps(apps);
    // Page 0 is the empty state and page 1 the list.
    m_body->setCurrentIndex(apps.isEmpty() ? 0 : 1);
}

void ExcludedAppsView::showExcluded()
{
    const QSet<QString> excluded = m_prefs.excludedBundleIds();
    m_model->setExcluded(excluded);
    // The count is formatted even for zero, but it is hidden then.
    m_count->setText(L10n::format(QStringLiteral("excludedApps.footer.count"), qint64(excluded.size())));
    m_count->setVisible(!excluded.isEmpty());
}

QRect ExcludedAppsView::rowRect(int row) const { return m_list->visualRect(m_model->index(row)); }

void ExcludedAppsView::switchClicked(int row)
{
    // A row outside the model is ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // An excluded app is included again without asking. Any other app first needs the
    // confirmation.
    if (m_model->isExcluded(row))
        includeApp(m_model->entry(row).bundleId);
    else
        beginExclude(m_model->entry(row));
}

bool ExcludedAppsView::eventFilter(QObject* watched, QEvent* event)
{
    // Space acts on the current row, like a click on its switch, and is consumed. With no current
    // row, the key passes on.
    if (watched == m_list && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const QModelIndex current = m_list->currentIndex();
        if (current.isValid()) {
            switchClicked(current.row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ExcludedAppsView::beginExclude(const AppEntry& app)
{
    // The entry is kept before the alert opens, so the answer knows which app it is for. A second
    // beginExclude replaces the first.
    m_pendingExclude = app;
    const QString name = shownName(app);
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.title = L10n::format(QStringLiteral("excludedApps.confirm.title"), name);
    alert.message = L10n::format(QStringLiteral("excludedApps.confirm.message"), name);
    alert.buttons = { { t("excludedApps.confirm.excludeOnly"), AlertButton::Role::normal },
        { t("excludedApps.confirm.excludeAndDelete"), AlertButton::Role::destructive },
        { t("action.cancel"), AlertButton::Role::cancel } };
    QPointer<ExcludedAppsView> self(this);
    // The answer is the index of the button in the order above: 0 excludes only, 1 excludes and
    // deletes, and any other value cancels.
    Alerts::shared().present(this, alert, [self](int answer) {
        if (!self)
            return;
        switch (answer) {
        case 0: self->excludeOnly(); break;
        case 1: self->excludeAndDelete(); break;
        default: self->cancelExclude(); break;
        }
    });
}

void ExcludedAppsView::addPendingToExcluded()
{
    // The whole set is read, changed and written back. Inserting an id that is already there
    // leaves the set as it was.
    QSet<QString> excluded = m_prefs.excludedBundleIds();
    excluded.insert(m_pendingExclude->bundleId);
    m_prefs.setExcludedBundleIds(excluded);
}

void ExcludedAppsView::excludeOnly()
{
    // With nothing pending, nothing is written; the reset runs either way.
    if (m_pendingExclude)
        addPendingToExcluded();
    m_pendingExclude.reset();
}

void ExcludedAppsView::excludeAndDelete()
{
    if (m_pendingExclude) {
        addPendingToExcluded();
        // By name, as the archive window deletes an app, so notifications another app sent
        // under the same name go too. A nameless app takes only its own nameless rows.
        CofraStore& store = CofraStore::shared();
        if (m_pendingExclude->appName.isEmpty())
            store.deleteUnnamedApp(m_pendingExclude->bundleId);
        else
            store.deleteApp(m_pendingExclude->appName);
    }
    m_pendingExclude.reset();
}

void ExcludedAppsView::cancelExclude() { m_pendingExclude.reset(); }

void ExcludedAppsView::includeApp(const QString& bundleId)
{
    QSet<QString> excluded = m_prefs.excludedBundleIds();
    // The set is written back even when the id was not in it.
    excluded.remove(bundleId);
    m_prefs.setExcludedBundleIds(excluded);
}

} // namespace bc
