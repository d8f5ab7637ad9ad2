/*
 * Shows the filtered log through the LogRow delegate, which paints each row. When the model has no
 * rows, the list paints an empty state instead. Ctrl+C and a context menu copy the selected rows'
 * messages, in list order. When rows are inserted at the top, the scroll position is shifted so a
 * scrolled reader keeps the same rows in view.
 */
#include "diagnostics/LogListView.h"

#include "diagnostics/DiagnosticsLogModel.h"
#include "diagnostics/DiagnosticsStyle.h"
#include "diagnostics/LogRow.h"
#include "platform/L10n.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace bc {

LogListView::LogListView(DiagnosticsLogModel& model, QWidget* parent)
    : QListView(parent), m_model(model), m_row(new LogRow(this))
{
    setModel(&m_model);
    // The delegate is parented to the list and paints and sizes every row; no widget is made per
    // row.
    setItemDelegate(m_row);
    setFrameShape(QFrame::NoFrame);
    // Rows have different heights, so scrolling goes by pixels rather than by whole items.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setResizeMode(Adjust);
    setUniformItemSizes(false);
    // Shift and Ctrl clicks extend the selection, which selectedMessages gathers.
    setSelectionMode(ExtendedSelection);
    setMouseTracking(true);
    // Hover tracking gives the delegate State_MouseOver, which it uses for the soft row highlight.
    viewport()->setAttribute(Qt::WA_Hover);
    // The window's background shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

QString LogListView::selectedMessages() const
{
    QList<int> rows;
    // selectedIndexes() has no guaranteed order, so the row numbers are sorted to copy messages
    // top to bottom.
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (int row : rows)
        out << m_model.entry(row).message;
    return out.join(u'\n');
}

void LogListView::copySelection() const
{
    const QString text = selectedMessages();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void LogListView::keyPressEvent(QKeyEvent* e)
{
    // QKeySequence::Copy matches the platform's copy shortcut. The event is accepted so the base
    // class does not also handle it.
    if (e == QKeySequence::Copy) {
        copySelection();
        e->accept();
        return;
    }
    QListView::keyPressEvent(e);
}

void LogListView::contextMenuEvent(QContextMenuEvent* e)
{
    const QModelIndex at = indexAt(e->pos());
    // Right-clicking an unselected row selects it alone; right-clicking inside the selection keeps
    // a multi-row selection.
    if (at.isValid() && !selectionModel()->isSelected(at))
        selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
    // A right-click on empty space with nothing selected shows no menu.
    if (!selectionModel()->hasSelection())
        return;
    QMenu menu(this);
    menu.addAction(L10n::text(QStringLiteral("diag.log.copy")), this, [this] { copySelection(); });
    menu.exec(e->globalPos());
}

void LogListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // New entries arrive at the top. A reader further down keeps the rows in view where they are.
    const int before = verticalScrollBar()->value();
    QListView::rowsInserted(parent, start, end);
    // No adjustment is made when the reader is at the top, so new rows come into view, or when
    // rows were inserted below the first position.
    if (before <= 0 || start != 0)
        return;
    // Lays out the pending items now so sizeHintForRow gives the new rows' real heights.
    executeDelayedItemsLayout();
    int added = 0;
    for (int row = start; row <= end; ++row)
        added += sizeHintForRow(row);
    // For example, at offset 300 with two new rows of 21 and 37 px, the offset becomes 358 and the
    // same rows stay on screen.
    verticalScrollBar()->setValue(before + added);
}

void LogListView::paintEvent(QPaintEvent* e)
{
    // With no rows, nothing from the base class is painted; only the centred symbol and the text
    // appear.
    if (m_model.rowCount() == 0) {
        paintEmptyState();
        return;
    }
    QListView::paintEvent(e);
}

void LogListView::paintEmptyState()
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int symbolSize = 26;
    const QFont font = DiagnosticsStyle::mono(13);
    const QFontMetrics fm(font);
    const int top = 60;
    const QRect symbolRect((viewport()->width() - symbolSize) / 2, top, symbolSize, symbolSize);
    p.drawPixmap(symbolRect,
        DiagnosticsStyle::symbol(QStringLiteral("doc.text.magnifyingglass"), symbolSize, ui::color(ui::Tint::secondary, 0.4)));
    p.setFont(font);
    p.setPen(ui::color(ui::Tint::secondary));
    // The text starts 10 px below the symbol, whose top is 60 px down the viewport.
    p.drawText(QRect(0, symbolRect.bottom() + 1 + 10, viewport()->width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
        L10n::text(QStringLiteral("No entries yet")));
}

} // namespace bc
