/*
 * Builds the diagnostics panel from top to bottom: a header, a row of status cards, the database
 * section, a filter toolbar and the log list, separated by thin dividers. Each part is wired
 * either to a DiagnosticsStore change signal or to the DiagnosticsLogModel. The model holds the
 * filter state, meaning the selected category and the search text. The view only forwards pill
 * clicks and text edits to the model, and repaints the pills and the entry count when the model
 * signals. The model and the step clock are created in the initializer list because the build
 * methods hand them to the widgets they create.
 */
#include "diagnostics/DiagnosticsView.h"

#include "diagnostics/DatabaseSectionView.h"
#include "diagnostics/DiagDivider.h"
#include "diagnostics/DiagnosticsLogModel.h"
#include "diagnostics/DiagnosticsStyle.h"
#include "diagnostics/FilterPill.h"
#include "diagnostics/LogListView.h"
#include "diagnostics/PollCard.h"
#include "diagnostics/PulsingSymbol.h"
#include "diagnostics/StatusCard.h"
#include "diagnostics/StepClock.h"
#include "platform/L10n.h"
#include "store/DiagnosticsStore.h"
#include "ui/PlainButton.h"
#include "ui/Ui.h"
#include "ui/ViewStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace bc {

namespace {

// A rounded tint behind its children (the captured-count pill, the filter field).
class TintBox : public QWidget {
public:
    // The fill is a function rather than a colour, so the tint is read again at every paint
    // instead of being fixed at construction.
    TintBox(std::function<QColor()> fill, qreal radius, QWidget* parent = nullptr)
        : QWidget(parent), m_fill(std::move(fill)), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Paints the whole widget rect as a rounded card in the current fill at full opacity, with
        // the radius given at construction.
        DiagnosticsStyle::paintCard(p, rect(), m_fill(), 1.0, -1, m_radius);
    }

private:
    std::function<QColor()> m_fill;
    qreal m_radius;
};

// The label is fixed to the pixmap's square size, so a layout cannot stretch it around the symbol.
QLabel* symbolLabel(const QString& name, int size, const QColor& color)
{
    auto* l = new QLabel;
    l->setPixmap(DiagnosticsStyle::symbol(name, size, color));
    l->setFixedSize(size, size);
    return l;
}

} // namespace

DiagnosticsView::DiagnosticsView(DiagnosticsStore& store, CofraStore& archive, QWidget* parent)
    : QWidget(parent), m_store(store), m_model(new DiagnosticsLogModel(store, this)), m_steps(new StepClock(this))
{
    // Sets the smallest size the window may be shrunk to, in pixels.
    setMinimumSize(680, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The build helpers fill member pointers as they go, so the two update calls below can only
    // run after all of them.
    column->addWidget(buildHeader());
    column->addWidget(new DiagDivider(0.3));
    column->addWidget(buildStatusRow());
    column->addWidget(new DiagDivider(0.3));
    // The archive store is passed straight to the database section; the view keeps no reference to
    // it.
    m_database = new DatabaseSectionView(store, archive);
    column->addWidget(m_database);
    column->addWidget(buildToolbar());
    column->addWidget(new DiagDivider(0.3));
    m_list = new LogListView(*m_model);
    // The stretch of 1 gives all spare height to the list; the rows above keep their hinted
    // heights.
    column->addWidget(m_list, 1);

    // The entry count is refreshed on every model reset, insertion and removal of rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DiagnosticsView::updateCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DiagnosticsView::updateCount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DiagnosticsView::updateCount);
    // The pills follow the model's filterChanged signal, not the click. A filter set on the model
    // by any caller therefore shows in the pills too.
    connect(m_model, &DiagnosticsLogModel::filterChanged, this, &DiagnosticsView::updatePills);
    // Both updates are run once here so the pills and the count are right before the first signal
    // arrives.
    updatePills();
    updateCount();
}

DiagnosticsView::~DiagnosticsView() = default;

QWidget* DiagnosticsView::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    // One blue is shared by the antenna, the captured-count pill, its tray symbol and its text.
    const QColor blue = DiagnosticsStyle::color(DiagnosticsStyle::lightBlue);

    // The antenna takes the same StepClock that the poll card gets, so both animations step on
    // that one clock.
    m_antenna = new PulsingSymbol(QStringLiteral("antenna.radiowaves.left.and.right"), 18, blue, *m_steps);
    row->addWidget(m_antenna);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(new ui::Label(L10n::text(QStringLiteral("Brindlecast")), DiagnosticsStyle::mono(14, QFont::DemiBold)));
    titles->addWidget(new ui::Label(L10n::text(QStringLiteral("Live Diagnostics")), DiagnosticsStyle::mono(11),
        ui::Tint::secondary));
    row->addLayout(titles);
    row->addStretch(1);

    // The lambda captures blue by value, so the pill's 12% tint does not depend on the local
    // variable outliving this call.
    auto* pill = new TintBox([blue] { return DiagnosticsStyle::withOpacity(blue, 0.12); }, 6);
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 4, 10, 4);
    pillRow->setSpacing(5);
    pillRow->addWidget(symbolLabel(QStringLiteral("tray.full"), 10, blue));
    auto* captured = new ui::Label(QString(), DiagnosticsStyle::mono(11, QFont::Medium));
    captured->setColor(blue);
    // The label is kept as a ui::Label long enough to call setColor, then stored through the
    // QLabel member.
    m_captured = captured;
    pillRow->addWidget(m_captured);
    row->addWidget(pill);

    m_clear = new PlainButton(QStringLiteral("trash"), L10n::text(QStringLiteral("Clear")));
    m_clear->setFont(ui::systemFont(11));
    m_clear->setSymbolSize(11);
    // Clear goes through clearLog, which only replaces the store's entries with an empty list.
    connect(m_clear, &QAbstractButton::clicked, this, &DiagnosticsView::clearLog);
    row->addWidget(m_clear);

    // The connection is made before the first updateCaptured call, so the label gets its initial
    // text and then follows every later change of the total.
    connect(&m_store, &DiagnosticsStore::capturedTotalChanged, this, &DiagnosticsView::updateCaptured);
    updateCaptured();
    return header;
}

QWidget* DiagnosticsView::buildStatusRow()
{
    auto* status = new QWidget;
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    // The order of the cards matters: the connections below reach the AX card as m_cards[0], the
    // database card as [1] and the records card as [2].
    m_cards << new StatusCard(QStringLiteral("eye"), QStringLiteral("AXObserver"), m_store.axStatus(),
        DiagnosticsStyle::color(DiagnosticsStyle::lightBlue));
    m_cards << new StatusCard(QStringLiteral("cylinder"), QStringLiteral("usernoted DB"), m_store.dbStatus(),
        DiagnosticsStyle::color(DiagnosticsStyle::lightGreen));
    m_cards << new StatusCard(QStringLiteral("cylinder.split.1x2"), QStringLiteral("DB Records"),
        recordsText(m_store.dbRecordCount(), m_store.lastSeenRecId()), DiagnosticsStyle::color(DiagnosticsStyle::orange));
    for (StatusCard* card : m_cards)
        row->addWidget(card, 1);
    // The poll card starts from the store's current countdown and polling flag; the two
    // connections at the end of this method keep it in step afterwards.
    m_pollCard = new PollCard(m_store.nextPollIn(), m_store.isPolling(), *m_steps);
    row->addWidget(m_pollCard);

    connect(&m_store, &DiagnosticsStore::axStatusChanged, m_cards[0], &StatusCard::setValue);
    connect(&m_store, &DiagnosticsStore::dbStatusChanged, m_cards[1], &StatusCard::setValue);
    // Either signal recomputes the whole text from both current store values. For example, a count
    // of 1234 with cursor 987 gives "1234 total · cursor 987", and a change to the cursor alone
    // still reads the current count.
    const auto records = [this] { m_cards[2]->setValue(recordsText(m_store.dbRecordCount(), m_store.lastSeenRecId())); };
    // A lambda connection with this as the context is disconnected when the view is destroyed.
    connect(&m_store, &DiagnosticsStore::dbRecordCountChanged, this, records);
    connect(&m_store, &DiagnosticsStore::lastSeenRecIdChanged, this, records);
    connect(&m_store, &DiagnosticsStore::nextPollInChanged, m_pollCard, &PollCard::setNextIn);
    connect(&m_store, &DiagnosticsStore::isPollingChanged, m_pollCard, &PollCard::setIsPolling);
    return status;
}

QWidget* DiagnosticsView::buildToolbar()
{
    auto* toolbar = new QWidget;
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);

    // The search field is a tinted box capped at 180 px wide that holds a magnifier symbol and a
    // frameless line edit.
    auto* field = new TintBox([] { return ui::controlBackground(); }, 6);
    field->setMaximumWidth(180);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 5, 8, 5);
    fieldRow->setSpacing(6);
    auto* glass = new ui::SymbolView(QStringLiteral("magnifyingglass"), 10, ui::Tint::secondary);
    fieldRow->addWidget(glass);
    m_filter = new QLineEdit;
    m_filter->setFrame(false);
    m_filter->setFont(DiagnosticsStyle::mono(12));
    m_filter->setPlaceholderText(L10n::text(QStringLiteral("Filter log...")));
    m_filter->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = m_filter->palette();
    // A transparent Base colour lets the TintBox fill show behind the text instead of the edit's
    // own background.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_filter->setPalette(fieldPalette);
    // Every text change goes straight to the model; the view keeps no copy, and searchText() reads
    // the value back from the model.
    connect(m_filter, &QLineEdit::textChanged, m_model, &DiagnosticsLogModel::setSearchText);
    fieldRow->addWidget(m_filter, 1);
    row->addWidget(field, 1);

    row->addWidget(new DiagDivider(1.0, Qt::Vertical, 18));

    // An invalid QColor makes this pill use the secondary label colour.
    m_allPill = new FilterPill(QStringLiteral("All"), QColor());
    connect(m_allPill, &QAbstractButton::clicked, this, [this] { pillClicked(std::nullopt); });
    row->addWidget(m_allPill);
    // m_pills is filled in allCategories() order; pill() relies on that same order to find a
    // category's button.
    for (Category c : DiagnosticEntry::allCategories()) {
        auto* pill = new FilterPill(DiagnosticEntry::rawValue(c), DiagnosticsStyle::categoryColor(c));
        // The category is captured by value so each pill reports its own category.
        connect(pill, &QAbstractButton::clicked, this, [this, c] { pillClicked(c); });
        m_pills << pill;
        row->addWidget(pill);
    }
    row->addStretch(1);
    m_count = new ui::Label(QString(), DiagnosticsStyle::mono(10), ui::Tint::secondary);
    row->addWidget(m_count);
    return toolbar;
}

std::optional<DiagnosticsView::Category> DiagnosticsView::selectedCategory() const { return m_model->selectedCategory(); }

void DiagnosticsView::pillClicked(std::optional<Category> category)
{
    // Comparing two optionals is true only when both hold the same category. Clicking the pill of
    // the selected category therefore sends nullopt, which selects All. A click on All always
    // sends nullopt.
    if (category && m_model->selectedCategory() == category)
        category.reset();
    m_model->setSelectedCategory(category);
}

QString DiagnosticsView::searchText() const { return m_model->searchText(); }

const QList<DiagnosticEntry>& DiagnosticsView::filteredEntries() const { return m_model->filteredEntries(); }

// Only the entries are emptied; the list and the count change through the model's row signals.
void DiagnosticsView::clearLog() { m_store.setEntries({}); }

QString DiagnosticsView::recordsText(qint64 recordCount, qint64 cursor)
{
    // Both numbers are printed as plain decimals without grouping, joined by a middle dot.
    return QString::number(recordCount) + QStringLiteral(" total \u00B7 cursor ") + QString::number(cursor);
}

FilterPill* DiagnosticsView::pill(Category category) const
{
    // indexOf returns -1 for a category that is not listed, and QList::value turns that into
    // nullptr instead of reading out of range.
    return m_pills.value(DiagnosticEntry::allCategories().indexOf(category));
}

void DiagnosticsView::updatePills()
{
    const std::optional<Category> selected = m_model->selectedCategory();
    // The All pill is active exactly when no category is selected; each category pill is active
    // only when it is the selected one.
    m_allPill->setActive(!selected);
    for (Category c : DiagnosticEntry::allCategories())
        pill(c)->setActive(selected == c);
}

void DiagnosticsView::updateCount()
{
    // rowCount returns int; the cast to qint64 matches the %lld format.
    m_count->setText(L10n::format(QStringLiteral("%lld entries"), qint64(m_model->rowCount())));
    // Repainting the viewport lets LogListView::paintEvent switch between the rows and the
    // empty-state drawing when the count reaches zero or leaves it.
    m_list->viewport()->update();
}

void DiagnosticsView::updateCaptured()
{
    m_captured->setText(L10n::format(QStringLiteral("%lld captured"), m_store.capturedTotal()));
}

void DiagnosticsView::showEvent(QShowEvent* e)
{
    // The base handler runs first, and the list takes focus only when no child of the window has
    // it yet.
    QWidget::showEvent(e);
    // The log takes the keyboard first, so its rows can be selected and copied at once.
    if (!focusWidget())
        m_list->setFocus();
}

} // namespace bc
