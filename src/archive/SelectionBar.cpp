#include "archive/SelectionBar.h"

#include "archive/ArchiveWindowState.h"
#include "archive/DateSelectionPopover.h"
#include "platform/L10n.h"
#include "ui/OutsideText.h"
#include "ui/PlainButton.h"
#include "ui/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace bc {

namespace {

QWidget* vDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedSize(1, px(16));
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, ViewStyle::withAlpha(pal.color(QPalette::WindowText), 0.15));
    line->setPalette(pal);
    return line;
}

} // namespace

SelectionBar::SelectionBar(ArchiveWindowState& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("selectionBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(px(12), px(8), px(12), px(8));
    row->setSpacing(px(12));

    m_cancel = new PlainButton(QStringLiteral("xmark"), L10n::text("selection.cancel"), this);
    m_cancel->setObjectName(QStringLiteral("selectionCancel"));
    m_cancel->setSymbolSize(11);
    connect(m_cancel, &QToolButton::clicked, this, [this] { m_model.exitSelectionMode(); });
    row->addWidget(m_cancel);
    row->addWidget(vDivider(this));

    m_byApp = new PlainButton(QStringLiteral("square.grid.2x2"), L10n::text("toolbar.group.byApp"), this);
    m_byApp->setObjectName(QStringLiteral("selectionByApp"));
    m_byApp->setFontSpec(11);
    m_byApp->setSymbolSize(11);
    m_byApp->setColorRole([](const QPalette& p) { return p.color(QPalette::WindowText); });
    m_byApp->setToolTip(L10n::text("selection.byApp.help"));
    m_byApp->setPopupMode(QToolButton::InstantPopup);
    m_byApp->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_appMenu = new QMenu(m_byApp);
    m_appMenu->setObjectName(QStringLiteral("selectionAppMenu"));
    connect(m_appMenu, &QMenu::aboutToShow, this, &SelectionBar::rebuildAppMenu);
    m_byApp->setMenu(m_appMenu);
    row->addWidget(m_byApp);

    m_byDate = new PlainButton(QStringLiteral("calendar"), L10n::text("toolbar.group.byDate"), this);
    m_byDate->setObjectName(QStringLiteral("selectionByDate"));
    m_byDate->setFontSpec(11);
    m_byDate->setSymbolSize(11);
    m_byDate->setColorRole([](const QPalette& p) { return p.color(QPalette::WindowText); });
    m_byDate->setToolTip(L10n::text("selection.byDate.help"));
    connect(m_byDate, &QToolButton::clicked, this, [this] { m_model.setShowDatePickerPopover(true); });
    row->addWidget(m_byDate);

    m_selectAll = new PlainButton(QString(), L10n::text("selection.selectAll"), this);
    m_selectAll->setObjectName(QStringLiteral("selectionSelectAll"));
    m_selectAll->setFontSpec(11);
    m_selectAll->setColorRole([](const QPalette& p) { return ViewStyle::accent(p); });
    connect(m_selectAll, &QToolButton::clicked, this, &SelectionBar::toggleSelectAll);
    row->addWidget(m_selectAll);

    row->addStretch(1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("selectionCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(ViewStyle::monoDigitFont(11, QFont::Medium));
    row->addWidget(m_count);
    row->addWidget(vDivider(this));

    m_deleteSelected = new PlainButton(QStringLiteral("trash"), L10n::text("selection.deleteSelected"), this);
    m_deleteSelected->setObjectName(QStringLiteral("selectionDeleteSelected"));
    m_deleteSelected->setSymbolSize(11);
    m_deleteSelected->setColorRole([](const QPalette& p) { return ViewStyle::destructive(p); });
    m_deleteSelected->setDisabledColorRole([](const QPalette& p) { return ViewStyle::secondary(p); });
    connect(m_deleteSelected, &QToolButton::clicked, this, [this] { m_model.setShowDeleteSelectedConfirm(true); });
    row->addWidget(m_deleteSelected);

    m_deleteAll = new PlainButton(QStringLiteral("trash.fill"), L10n::text("selection.deleteAll"), this);
    m_deleteAll->setObjectName(QStringLiteral("selectionDeleteAll"));
    m_deleteAll->setSymbolSize(11);
    m_deleteAll->setColorRole([](const QPalette& p) { return ViewStyle::destructive(p); });
    connect(m_deleteAll, &QToolButton::clicked, this, [this] { m_model.setShowDeleteAllConfirm(true); });
    row->addWidget(m_deleteAll);

    connect(&m_model, &ArchiveWindowState::selectedIdsChanged, this, &SelectionBar::refresh);
    connect(&m_model, &ArchiveWindowState::listChanged, this, &SelectionBar::refresh);
    connect(&m_model, &ArchiveWindowState::pageChanged, this, &SelectionBar::refresh);
    connect(&m_model, &ArchiveWindowState::showDatePickerPopoverChanged, this, &SelectionBar::syncPopover);
    refresh();
}

SelectionBar::~SelectionBar()
{
    delete m_popover.data();
}

void SelectionBar::toggleSelectAll() { m_model.toggleSelectAll(); }

void SelectionBar::refresh()
{
    const qsizetype selected = m_model.selectedIds().size();
    m_selectAll->setText(L10n::text(m_model.allListedSelected() ? "selection.deselectAll" : "selection.selectAll"));
    QPalette pal = m_count->palette();
    if (selected == 0) {
        m_count->setText(L10n::text("selection.noSelection"));
        pal.setColor(QPalette::WindowText, ViewStyle::secondary(palette()));
    } else {
        m_count->setText(L10n::format("selection.count", qint64(selected)));
        pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    }
    m_count->setPalette(pal);
    m_deleteSelected->setEnabled(selected > 0);
    m_selectAll->updateGeometry();
}

void SelectionBar::rebuildAppMenu()
{
    m_appMenu->clear();
    for (const QString& app : m_model.availableApps()) {
        QAction* a = m_appMenu->addAction(
            ui::outsideText(app, ui::Lines::single, ui::kNameChars).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(a, &QAction::triggered, this, [this, app] { m_model.selectAll(app); });
    }
}

void SelectionBar::syncPopover()
{
    if (m_model.showDatePickerPopover()) {
        if (m_popover)
            return;
        QHash<QString, int> perDay;
        const auto counts = m_model.notificationsPerDay();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            perDay.insert(it.key(), it.value());
        auto* pop = new DateSelectionPopover(m_model.availableDates(), perDay,
            [this](DateRangePreset preset) {
                const auto [from, to] = dateRange::range(preset, QDateTime::currentDateTime());
                m_model.selectRange(from, to);
                m_model.setShowDatePickerPopover(false);
            },
            [this](const QString& day) {
                m_model.selectAllOnDay(day);
                m_model.setShowDatePickerPopover(false);
            },
            this);
        pop->setAttribute(Qt::WA_DeleteOnClose);
        m_popover = pop;
        // Closing it by a click outside or Escape leaves the selection unchanged. The pointer is
        // let go first: the popover is being destroyed and must not be closed again.
        connect(pop, &QObject::destroyed, this, [this] {
            m_popover = nullptr;
            if (m_model.showDatePickerPopover())
                m_model.setShowDatePickerPopover(false);
        });
        pop->popup(m_byDate);
    } else if (m_popover) {
        m_popover->close();
    }
}

void SelectionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ViewStyle::windowBackground(palette()));
    p.fillRect(rect(), ViewStyle::withAlpha(ViewStyle::accent(palette()), 0.05));
}

} // namespace bc
