/*
 * Shows the sections in a list widget with one item per section. Each item stores the section's
 * numeric value under UserRole and its symbol name under UserRole + 1, and the row delegate paints
 * from those. A change of current row emits sectionChosen. select() goes through the same signal
 * path. selectionCommand keeps exactly one row selected. event() and applyColours recolour the
 * background whenever the palette changes.
 */
#include "help/HelpSidebar.h"

#include "platform/Appearance.h"
#include "platform/Symbols.h"
#include "ui/Ui.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace bc {

namespace {

constexpr int rowHeight = 28;
constexpr int symbolSize = 16;

// Paints a row: a rounded highlight under the selected one, the symbol in the accent colour
// (white on the highlight) and the title, cut short with an ellipsis when the sidebar is narrow.
class SidebarRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the 28-pixel height matters, since the list gives each row its own width. Because
    // uniform item sizes are set, the view can reuse this height for every row.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 0, rowHeight }; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        // Inset 8 pixels on each side and 1 at top and bottom, so highlights on adjacent rows are
        // 2 pixels apart.
        const QRectF r = QRectF(option.rect).adjusted(8, 1, -8, -1);
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(r, 6, 6);
            const bool active = option.state & QStyle::State_Active;
            // The highlight is the accent colour while the window is active, and primary at 12%
            // opacity when it is not.
            p->fillPath(path, active ? ui::color(ui::Tint::accent) : ui::color(ui::Tint::primary, 0.12));
        }
        // Only the accent highlight turns the symbol and title white. A selected row in an
        // inactive window keeps its normal colours on the faint highlight.
        const bool onAccent = selected && (option.state & QStyle::State_Active);
        const QColor symbolColour = onAccent ? QColor(Qt::white) : ui::color(ui::Tint::accent);
        const QColor textColour = onAccent ? QColor(Qt::white) : ui::color(ui::Tint::primary);
        const QString symbol = index.data(Qt::UserRole + 1).toString();
        // The symbol starts 8 pixels in from the highlight's left edge and is centred vertically,
        // nudged down 1. For a row from y 0 to 27, center().y() is 13, so the symbol spans y 6 to
        // 21.
        const QRect iconRect(int(r.left()) + 8, option.rect.center().y() - symbolSize / 2 + 1, symbolSize, symbolSize);
        p->drawPixmap(iconRect, Symbols::pixmap(symbol, symbolSize, symbolColour));
        QFont f = ui::systemFont(13);
        p->setFont(f);
        p->setPen(textColour);
        // The text starts 9 pixels past the symbol and ends 7 inside the highlight's right edge.
        // For example, with the row from x 0 and r.right() 192, the symbol spans 16 to 31, so the
        // text runs from 40 and is 145 wide.
        const QRect textRect(iconRect.right() + 9, option.rect.top(), int(r.right()) - iconRect.right() - 16,
            option.rect.height());
        // Elided to fit the text rectangle. The item's tooltip still carries the full title.
        const QString title = QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
            textRect.width());
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading, title);
        p->restore();
    }
};

} // namespace

HelpSidebar::HelpSidebar(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("helpSidebar"));
    setItemDelegate(new SidebarRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setSpacing(0);
    setViewportMargins(0, 8, 0, 8);
    for (HelpSection s : allHelpSections()) {
        auto* item = new QListWidgetItem(title(s));
        // Stored as an int. section() casts it back to the enum.
        item->setData(Qt::UserRole, int(s));
        item->setData(Qt::UserRole + 1, icon(s));
        item->setToolTip(title(s));
        addItem(item);
    }
    applyColours();
    // currentRowChanged reports -1 when there is no current row, and section() cannot take that,
    // so it is skipped.
    connect(this, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0)
            emit sectionChosen(section(r));
    });
}

// Precondition: r must be a valid row, because item(r) is dereferenced without a check.
HelpSection HelpSidebar::section(int r) const { return HelpSection(item(r)->data(Qt::UserRole).toInt()); }

// Works only because the constructor adds the items in allHelpSections order, so a section's list
// position is also its row.
int HelpSidebar::row(HelpSection s) const { return int(allHelpSections().indexOf(s)); }

void HelpSidebar::select(HelpSection s)
{
    // currentRowChanged fires only when the row actually changes, so selecting the section that is
    // already current emits nothing.
    setCurrentRow(row(s), QItemSelectionModel::ClearAndSelect);
}

QItemSelectionModel::SelectionFlags HelpSidebar::selectionCommand(const QModelIndex& index, const QEvent*) const
{
    // Always one section: a row is only ever replaced by another.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    // Every valid index gets ClearAndSelect, whatever modifiers are held. A Ctrl-click on the
    // current row therefore selects it again instead of toggling it off. A click below the last
    // row has an invalid index, gets NoUpdate and keeps the selection.
    return QItemSelectionModel::ClearAndSelect;
}

bool HelpSidebar::event(QEvent* e)
{
    // The base class handles the event first. The recolouring does not change the result it
    // returns.
    const bool handled = QListWidget::event(e);
    // A window gets the application's palette change; the sidebar inside it gets the palette
    // change its window passes down.
    if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::PaletteChange)
        applyColours();
    return handled;
}

void HelpSidebar::applyColours()
{
    // A sidebar stands a little apart from the window's content.
    const QColor window = ui::windowBackground();
    // In dark mode the sidebar is the window colour 12% lighter; otherwise it is 4% darker.
    const QColor sidebar = Appearance::isDark() ? window.lighter(112) : window.darker(104);
    QPalette p = palette();
    // setPalette sends this widget a PaletteChange, which event() answers by calling applyColours
    // again. This equality check ends that loop on the second pass.
    if (p.color(QPalette::Base) == sidebar && p.color(QPalette::Window) == sidebar)
        return;
    p.setColor(QPalette::Base, sidebar);
    p.setColor(QPalette::Window, sidebar);
    setPalette(p);
    // Auto-fill is set on both the widget and its viewport so the sidebar colour shows behind and
    // between the rows.
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
}

} // namespace bc
