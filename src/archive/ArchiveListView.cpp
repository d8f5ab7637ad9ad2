/*
 * Shows the archive's entries in a list view that lays the rows out itself: a layout places every
 * entry at once, with guessed heights for rows the delegate has not measured, and a zero-interval
 * timer measures the rest a slice at a time, laying out again after each slice while the entries
 * in view keep their place on the screen. Clicks, double clicks, context menus and navigation keys
 * become signals for the window; the adapter's signals drive repaints, layouts and the current
 * row. The section header of the top row is painted pinned over the content and is hit-tested
 * before the rows under it.
 */
#include "archive/ArchiveListView.h"

#include "archive/ArchiveListAdapter.h"
#include "archive/NotificationRowDelegate.h"
#include "ui/AppIconResolver.h"
#include "ui/CachedDrawing.h"
#include "ui/ViewStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

namespace bc {

using Kind = ArchiveListEntry::Kind;

namespace {

// How long a turn of the event loop measures guessed rows after a layout: a third of a frame,
// however long the rows' texts.
constexpr qint64 kMeasureTurnNs = 5'000'000;

// The list's scroll bar: a slim rounded handle on a plain track, without arrow buttons. Styles
// paint the track with gradients and lines the height of the list, which the raster engine
// splits over worker threads and waits for, at every change of the list's length; a plain
// track is one colour copied, and the handle a cached drawing.
class ListScrollBarStyle : public QProxyStyle {
public:
    // As wide as the application's style makes scroll bars, which rows leave room for.
    int pixelMetric(PixelMetric metric, const QStyleOption* opt, const QWidget* w) const override
    {
        // Taken from the application's style rather than the proxy's base, so the bar is as wide
        // as rowLayoutWidth assumes when it subtracts the extent.
        if (metric == PM_ScrollBarExtent || metric == PM_ScrollBarSliderMin)
            return QApplication::style()->pixelMetric(metric, opt, w);
        return QProxyStyle::pixelMetric(metric, opt, w);
    }

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc, const QWidget* w) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(opt);
        if (cc != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(cc, opt, sc, w);
        const bool vertical = bar->orientation == Qt::Vertical;
        const QRect track = opt->rect;
        const int length = vertical ? track.height() : track.width();
        // Kept in 64 bits: the span of values, and the track length times the page step, can pass
        // the int range on a very long list.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        const int least = std::min(length, pixelMetric(PM_ScrollBarSliderMin, opt, w));
        // The handle takes the page's share of the track: a 400 px track with page step 400 and
        // range 1200 gives 400 * 400 / 1600 = 100 px, clamped between the minimum length and the
        // whole track; with nothing to scroll it fills the track.
        const int handle = range <= 0 ? length
                                      : int(std::clamp<qint64>(qint64(length) * bar->pageStep / (range + bar->pageStep), least, length));
        // The handle moves over the track less its own length: with range 0 to 1200, position 600
        // and 300 px to travel, it starts at 150 px.
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
        const auto span = [&](int from, int size) {
            return vertical ? QRect(track.left(), track.top() + from, track.width(), size)
                            : QRect(track.left() + from, track.top(), size, track.height());
        };
        // The parts above and below the handle are the page areas, so a click on the track pages
        // up or down.
        switch (sc) {
        case SC_ScrollBarGroove:
            return track;
        case SC_ScrollBarSlider:
            return span(start, handle);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + handle, length - start - handle);
        default:
            return {}; // no arrow buttons, no first and last buttons
        }
    }

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(opt);
        if (cc != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(cc, opt, p, w);
            return;
        }
        // The track is filled even when there is nothing to scroll, so nothing of the base style
        // shows.
        p->fillRect(opt->rect, opt->palette.color(QPalette::Window));
        if (bar->maximum <= bar->minimum)
            return;
        const bool onHandle = bar->activeSubControls & SC_ScrollBarSlider;
        // activeSubControls tells whether the press or hover is on the handle itself; a press or
        // hover elsewhere on the track keeps the resting opacity.
        const qreal opacity = onHandle && (bar->state & State_Sunken) ? 0.65
            : onHandle && (bar->state & State_MouseOver)            ? 0.5
                                                                    : 0.35;
        const QColor colour = ViewStyle::withAlpha(ViewStyle::secondary(opt->palette), opacity);
        const bool vertical = bar->orientation == Qt::Vertical;
        // Inset 3 px across the bar and 2 px along it, so the handle is slimmer than the track.
        const QRectF handle = QRectF(subControlRect(cc, opt, SC_ScrollBarSlider, w))
                                  .adjusted(vertical ? 3 : 2, vertical ? 2 : 3, vertical ? -3 : -2, vertical ? -2 : -3);
        if (handle.isEmpty())
            return;
        const qreal radius = std::min(handle.width(), handle.height()) / 2;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The key names the colour, so each opacity and palette gets its own cached drawing.
        ui::drawCached(*p, handle, QStringLiteral("scroll handle %1").arg(colour.rgba()), [&](QPainter& cp, const QRectF& r) {
            cp.setPen(Qt::NoPen);
            cp.setBrush(colour);
            cp.drawRoundedRect(r, radius, radius);
        });
        p->restore();
    }
};

} // namespace

// The delegate measures and paints the entries; the adapter holds their state.
ArchiveListView::ArchiveListView(ArchiveListAdapter& adapter, QWidget* parent)
    : QListView(parent)
    , m_adapter(adapter)
    , m_delegate(new NotificationRowDelegate(adapter, this))
{
    setObjectName(QStringLiteral("archiveList"));
    setModel(&m_adapter);
    setItemDelegate(m_delegate);
    // Selection and focus live in the adapter and are painted by the delegate; Qt's selection
    // model only carries the current index.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    // Per-pixel scrolling lets relayout put an entry back at its exact pixel offset.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* barStyle = new ListScrollBarStyle;
    // Owned by the scroll bar, so it goes when the bar does.
    barStyle->setParent(verticalScrollBar());
    verticalScrollBar()->setStyle(barStyle);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Layouts are ours (relayout()): Qt's own would start again from the top. A layout places
    // every entry at once; rows not measured yet have a guessed height until their turn comes.
    setResizeMode(QListView::Fixed);
    // Single pass places every entry in one layout, which relayout needs to find its anchor's new
    // position at once.
    setLayoutMode(QListView::SinglePass);
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    // The current row is where keys move from; setting it (a click, new entries) never scrolls.
    setAutoScroll(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    setViewportMargins(0, 4, 0, 4);
    // Placeholders are painted until an icon resolves; any resolved icon repaints the whole
    // viewport.
    connect(&AppIconResolver::shared(), &AppIconResolver::iconResolved, viewport(), [this] { viewport()->update(); });
    connect(&m_adapter, &ArchiveListAdapter::repaintNeeded, this, &ArchiveListView::repaintEntry);
    connect(&m_adapter, &QAbstractItemModel::modelReset, this, [this] {
        // Heights of rows that left the list are not needed any more.
        m_delegate->keepHeightsOf(m_adapter.entries());
        // Row numbers now name other entries, so background measuring starts again from the first
        // one.
        m_measuredUpTo = 0;
        // The current row stays the same entry in the new sequence.
        if (m_adapter.selectionMode())
            setCurrentRow(m_adapter.rowOfKey(m_currentKey));
        else
            followFocus();
        m_currentKey.clear();
    });
    connect(&m_adapter, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Runs before the entries are replaced, while currentRow still indexes the old sequence.
        m_currentKey = currentRow() >= 0 ? m_adapter.entryKey(currentRow()) : QString();
    });
    connect(&m_adapter, &ArchiveListAdapter::focusedIdChanged, this, &ArchiveListView::followFocus);
    connect(&m_adapter, &ArchiveListAdapter::selectionModeChanged, this, &ArchiveListView::followFocus);
    connect(&m_adapter, &ArchiveListAdapter::heightsChanged, this, [this] {
        // Every height is forgotten and the rows are laid out again around the entries the reader
        // sees.
        m_delegate->remeasureAll();
        m_measuredUpTo = 0;
        relayout(readingPosition());
    });
    m_measureTimer.setSingleShot(true);
    // A single shot at interval zero runs measureNext on the next turn of the event loop, once per
    // start.
    m_measureTimer.setInterval(0);
    connect(&m_measureTimer, &QTimer::timeout, this, &ArchiveListView::measureNext);
    m_delegate->setLayoutWidth(rowLayoutWidth());
}

int ArchiveListView::rowLayoutWidth() const
{
    // The bar's extent is subtracted whether or not the bar shows, so its showing or hiding never
    // changes the width texts wrap at: 420 px of contents and a 14 px bar give 406; the floor of 1
    // keeps the width positive when the view is collapsed.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return std::max(1, contentsRect().width() - bar);
}

void ArchiveListView::repaintEntry(int row)
{
    // -1, or any row outside the list, repaints the whole viewport.
    if (row < 0 || row >= m_adapter.rowCount()) {
        viewport()->update();
        return;
    }
    const QRect r = visualRect(m_adapter.index(row));
    // A row out of view needs no repaint.
    if (r.intersects(viewport()->rect()))
        viewport()->update(r);
}

ArchiveListView::ReadingPosition ArchiveListView::readingPosition() const
{
    ReadingPosition pos;
    const int rows = m_adapter.rowCount();
    // An empty list or one scrolled to the top returns the default position, which relayout treats
    // as the top.
    if (rows == 0 || verticalScrollBar()->value() <= verticalScrollBar()->minimum())
        return pos;
    pos.atTop = false;
    const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
    // Records the key and on-screen top of each entry from the one under the top edge down to the
    // viewport's bottom.
    for (int row = top.isValid() ? top.row() : 0; row < rows; ++row) {
        const QRect r = visualRect(m_adapter.index(row));
        if (r.height() <= 0 || r.top() >= viewport()->height())
            break;
        if (r.bottom() >= 0)
            pos.visible.append({ m_adapter.entryKey(row), r.top() });
    }
    return pos;
}

void ArchiveListView::relayout(const ReadingPosition& keep)
{
    // Clears a relayout queued by a resize, which then finds nothing left to do.
    m_relayoutQueued = false;
    // A new width wraps the texts anew, so background measuring starts again from the first row.
    if (const int width = rowLayoutWidth(); width != m_delegate->layoutWidth()) {
        m_delegate->setLayoutWidth(width);
        m_measuredUpTo = 0;
    }
    int anchor = -1;
    int offset = 0;
    if (!keep.atTop) {
        // The first entry that was in view and is still in the list anchors the layout, at the top
        // it had.
        for (const auto& [key, top] : keep.visible) {
            anchor = m_adapter.rowOfKey(key);
            if (anchor >= 0) {
                offset = top;
                break;
            }
        }
    }
    // What will be in view is measured before the layout, so it shows at its true height.
    measureFrom(std::max(0, anchor), anchor < 0 ? 0 : offset);
    // measureFrom fills the view with true heights downward from the anchor at its old offset;
    // without an anchor, downward from row 0 at the top.
    doItemsLayout();
    QScrollBar* bar = verticalScrollBar();
    if (anchor < 0) {
        bar->setValue(bar->minimum());
    } else {
        const QRect r = visualRect(m_adapter.index(anchor));
        // Scrolls by how far the anchor moved: an entry that was at -30 and now sits at 270 moves
        // the bar by 300, so it shows at -30 again.
        bar->setValue(bar->value() + r.top() - offset);
    }
    viewport()->update();
    // The pointer did not move, but the entry under it may have.
    if (viewport()->underMouse())
        updateHover(viewport()->mapFromGlobal(QCursor::pos()));
    // The rows left with guessed heights are measured on later turns.
    m_measureTimer.start();
}

void ArchiveListView::measureFrom(int first, int top)
{
    const int rows = m_adapter.rowCount();
    if (rows == 0)
        return;
    // With a 600 px viewport the margin is 300: rows are measured downward until 900 px are filled
    // and upward until 300 px above the first row.
    const int margin = viewport()->height() / 2;
    // Downwards until the view is filled, then upwards over what shows above the first row.
    int y = top;
    for (int row = first; row < rows && y < viewport()->height() + margin; ++row) {
        m_delegate->measure(m_adapter.entry(row));
        y += m_delegate->sizeHint({}, m_adapter.index(row)).height();
    }
    y = top;
    for (int row = first - 1; row >= 0 && y > -margin; --row) {
        m_delegate->measure(m_adapter.entry(row));
        y -= m_delegate->sizeHint({}, m_adapter.index(row)).height();
    }
}

void ArchiveListView::measureNext()
{
    // The rows in view first (the user may have scrolled to guessed ones), then the others from
    // the first one not measured yet; each batch is laid out again where the reader is.
    const int rows = m_adapter.rowCount();
    const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
    int measured = 0;
    const auto measureRow = [&](int row) {
        // Rows that already have their exact height neither cost time nor count as measured.
        if (m_delegate->hasExactHeight(m_adapter.entry(row)))
            return;
        m_delegate->measure(m_adapter.entry(row));
        ++measured;
    };
    for (int row = top.isValid() ? top.row() : 0; row < rows; ++row) {
        const QRect r = visualRect(m_adapter.index(row));
        if (!r.isValid() || r.top() >= viewport()->height())
            break;
        measureRow(row);
    }
    QElapsedTimer turn;
    turn.start();
    // Goes on until at least one row is measured, then for at most 5 ms; rows with exact heights
    // are passed over cheaply.
    for (; m_measuredUpTo < rows && (measured == 0 || turn.nsecsElapsed() < kMeasureTurnNs); ++m_measuredUpTo)
        measureRow(m_measuredUpTo);
    // relayout starts the timer again, so measuring continues turn by turn until a turn finds
    // nothing new to measure and the timer is left stopped.
    if (measured > 0)
        relayout(readingPosition());
}

int ArchiveListView::stickyHeaderRow() const
{
    if (!model() || model()->rowCount() == 0)
        return -1;
    const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
    if (!top.isValid())
        return -1;
    const ArchiveListEntry& e = m_adapter.entry(top.row());
    // A header counts as pinned only once its top has scrolled above the viewport; one exactly at
    // the top is painted in place.
    if (e.kind == Kind::header)
        return visualRect(top).top() < 0 ? top.row() : -1;
    // A row gives its section's header, or -1 outside sections.
    return e.headerRow;
}

QRect ArchiveListView::stickyHeaderRect() const
{
    const int row = stickyHeaderRow();
    if (row < 0)
        return {};
    const int hh = m_delegate->headerHeight();
    int y = 0;
    const QModelIndex below = indexAt(QPoint(viewport()->width() / 2, hh));
    // The next header pushes the pinned one up: with a 30 px header and the next header's top at
    // 20, the pinned one is drawn at -10.
    if (below.isValid() && below.row() != row && m_adapter.entry(below.row()).kind == Kind::header) {
        const QRect r = visualRect(below);
        if (r.top() < hh)
            y = r.top() - hh;
    }
    return QRect(0, y, viewport()->width(), hh);
}

int ArchiveListView::entryAt(const QPoint& pos, QRect* itemRect) const
{
    const QRect sticky = stickyHeaderRect();
    // The pinned header is drawn over the rows, so a point inside it belongs to it and not to the
    // row beneath.
    if (sticky.isValid() && sticky.contains(pos)) {
        if (itemRect)
            *itemRect = sticky;
        return stickyHeaderRow();
    }
    const QModelIndex idx = indexAt(pos);
    if (!idx.isValid())
        return -1;
    if (itemRect)
        *itemRect = visualRect(idx);
    return idx.row();
}

void ArchiveListView::handleClick(int row, const QRect& itemRect, const QPointF& pos, bool doubleClick)
{
    if (row < 0 || row >= m_adapter.rowCount())
        return;
    const ArchiveListEntry& e = m_adapter.entry(row);
    switch (e.kind) {
    case Kind::header: {
        const QRectF select = m_delegate->headerSelectButtonRect(itemRect, e);
        // The select button is hit with 4 px of slack on each side; anywhere else on the header
        // collapses or expands it.
        if (select.isValid() && select.adjusted(-4, -4, 4, 4).contains(pos))
            emit headerSelectClicked(row);
        else
            emit headerToggled(row);
        return;
    }
    case Kind::loadOlder:
        // Only a single click inside the button loads older rows, so a double click does not load
        // twice.
        if (!doubleClick && m_delegate->loadOlderButtonRect(itemRect).contains(pos))
            emit loadOlderClicked();
        return;
    case Kind::row:
        break;
    }
    const CapturedNotification n = e.notif; // the signals may rebuild the list
    if (m_adapter.selectionMode()) {
        setCurrentRow(row);
        // The release of a double click's first click already toggled the row, so the second only
        // makes it current instead of toggling it back.
        if (!doubleClick)
            emit toggleSelection(n);
        return;
    }
    // A click on a masked row only reveals it; in a double click the first click reveals and the
    // second, finding it revealed, sends a double tap.
    if (m_adapter.isHidden(n) && !m_adapter.isRevealed(n.id)) {
        m_adapter.reveal(n.id);
        return;
    }
    if (doubleClick)
        emit doubleTap(n);
    else
        emit singleTap(n);
}

void ArchiveListView::clickEntry(int row, QPointF posInItem, bool doubleClick)
{
    QRect rect = entryRect(row);
    // A null position stands for the entry's centre.
    if (posInItem.isNull())
        posInItem = QPointF(rect.width() / 2.0, rect.height() / 2.0);
    handleClick(row, rect, rect.topLeft() + posInItem, doubleClick);
}

void ArchiveListView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QListView::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A press only remembers the entry; the click is decided on release.
    m_pressRow = entryAt(e->position().toPoint(), nullptr);
}

void ArchiveListView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(e);
        return;
    }
    QRect rect;
    const int row = entryAt(e->position().toPoint(), &rect);
    const int pressed = m_pressRow;
    m_pressRow = -1;
    // Press and release must land on the same entry; a drag from one entry to another does
    // nothing.
    if (row >= 0 && row == pressed)
        handleClick(row, rect, e->position(), false);
}

void ArchiveListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    QRect rect;
    const int row = entryAt(e->position().toPoint(), &rect);
    // The press that made the double click arrives here and not in mousePressEvent, so the release
    // after it finds no pressed row and sends no second single click.
    m_pressRow = -1;
    handleClick(row, rect, e->position(), true);
}

void ArchiveListView::updateHover(const QPoint& pos)
{
    const QModelIndex idx = viewport()->rect().contains(pos) ? indexAt(pos) : QModelIndex();
    const int row = idx.isValid() ? idx.row() : -1;
    m_adapter.setHoveredRow(row);
    // The pointing hand shows only over notification rows outside selection mode.
    const bool hand = row >= 0 && m_adapter.entry(row).kind == Kind::row && !m_adapter.selectionMode();
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ArchiveListView::mouseMoveEvent(QMouseEvent* e)
{
    updateHover(e->position().toPoint());
}

void ArchiveListView::leaveEvent(QEvent* e)
{
    // Leaving the view drops the hover highlight and the cursor shape.
    m_adapter.setHoveredRow(-1);
    viewport()->unsetCursor();
    QListView::leaveEvent(e);
}

void ArchiveListView::contextMenuEvent(QContextMenuEvent* e)
{
    const int row = entryAt(e->pos(), nullptr);
    if (row < 0)
        return;
    const Kind kind = m_adapter.entry(row).kind;
    // Only rows and headers, the pinned one included, have menus; the load-older entry and empty
    // space have none.
    if (kind == Kind::row)
        emit rowContextMenu(row, e->globalPos());
    else if (kind == Kind::header)
        emit headerContextMenu(row, e->globalPos());
}

void ArchiveListView::paintEvent(QPaintEvent* e)
{
    QListView::paintEvent(e);
    const QRect sticky = stickyHeaderRect();
    if (!sticky.isValid())
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Painted after the list so it covers the rows that scroll beneath it.
    m_delegate->paintHeader(p, sticky, m_adapter.entry(stickyHeaderRow()), palette());
}

void ArchiveListView::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    viewport()->update();
    // A new width wraps the texts anew: lay the rows out again once the resizing settles.
    if (rowLayoutWidth() != m_delegate->layoutWidth() && !m_relayoutQueued) {
        m_relayoutQueued = true;
        QTimer::singleShot(0, this, [this] {
            if (m_relayoutQueued)
                relayout(readingPosition());
        });
    }
}

void ArchiveListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // Rows scrolled into view may still have a guessed height.
    if (dy != 0 && !m_measureTimer.isActive())
        m_measureTimer.start();
    // The pinned header is drawn over the content; scrolled pixels would smear it.
    if (stickyHeaderRow() >= 0 || dy != 0)
        viewport()->update();
}

// --- keys --------------------------------------------------------------------------------------

void ArchiveListView::setCurrentRow(int row)
{
    // A row outside the list clears the current index; NoUpdate leaves the selection model's
    // selection alone.
    const QModelIndex idx = row >= 0 && row < m_adapter.rowCount() ? m_adapter.index(row) : QModelIndex();
    if (idx != currentIndex())
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
}

void ArchiveListView::followFocus()
{
    // In selection mode the current row is the one last clicked or moved to, not the focused one.
    if (m_adapter.selectionMode())
        return;
    const auto id = m_adapter.focusedId();
    setCurrentRow(id ? m_adapter.rowOfKey(id->toString(QUuid::WithoutBraces)) : -1);
}

int ArchiveListView::nextRowEntry(int from, int direction) const
{
    const int rows = m_adapter.rowCount();
    // Skips headers and the load-older entry; from -1 going down gives the first row, from
    // rowCount going up the last, and -1 means there is none.
    for (int row = from + direction; row >= 0 && row < rows; row += direction)
        if (m_adapter.entry(row).kind == Kind::row)
            return row;
    return -1;
}

int ArchiveListView::readingRow() const
{
    if (m_adapter.rowCount() == 0)
        return -1;
    const QRect sticky = stickyHeaderRect();
    // Looks just under the pinned header: with its bottom at 29, the entry at y 30 is read.
    const int y = sticky.isValid() ? std::max(0, sticky.bottom() + 1) : 0;
    const QModelIndex at = indexAt(QPoint(viewport()->width() / 2, y));
    const int row = at.isValid() ? at.row() : 0;
    if (m_adapter.entry(row).kind == Kind::row)
        return row;
    const int below = nextRowEntry(row, 1);
    // A header or the load-older entry there gives the nearest row below it, else the nearest
    // above.
    return below >= 0 ? below : nextRowEntry(row, -1);
}

void ArchiveListView::measureAround(int row)
{
    const int rows = m_adapter.rowCount();
    if (row < 0 || row >= rows)
        return;
    // A screen and a half either way: whatever can show with the row, and a page beyond it.
    const int reach = viewport()->height() * 3 / 2;
    bool changed = false;
    const auto measured = [&](int r) {
        const ArchiveListEntry& e = m_adapter.entry(r);
        if (!m_delegate->hasExactHeight(e)) {
            m_delegate->measure(e);
            changed = true;
        }
        return m_delegate->sizeHint({}, m_adapter.index(r)).height();
    };
    for (int r = row, y = 0; r < rows && y < reach; ++r)
        y += measured(r);
    for (int r = row - 1, y = 0; r >= 0 && y < reach; --r)
        y += measured(r);
    // Laid out again only when a guessed height became exact.
    if (changed)
        relayout(readingPosition());
}

void ArchiveListView::ensureEntryVisible(int row)
{
    const QRect r = visualRect(m_adapter.index(row));
    // A row inside a section may hide under the section's pinned header.
    const int top = m_adapter.entry(row).headerRow >= 0 ? m_delegate->headerHeight() : 0;
    const int bottom = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    if (r.top() < top)
        bar->setValue(bar->value() + r.top() - top);
    else if (r.bottom() >= bottom)
        bar->setValue(bar->value() + std::min(r.bottom() + 1 - bottom, r.top() - top));
}

void ArchiveListView::moveByKey(int key)
{
    const int rows = m_adapter.rowCount();
    if (rows == 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    int target = -1;
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        const bool home = key == Qt::Key_Home;
        target = home ? nextRowEntry(-1, 1) : nextRowEntry(rows, -1);
        // The end's rows are measured before scrolling, so the scroll bar's minimum or maximum is
        // already right.
        measureAround(home ? 0 : rows - 1);
        bar->setValue(home ? bar->minimum() : bar->maximum());
    } else {
        int start = currentRow();
        // With no current row, or a current entry that is not a row, moves start from the row the
        // reader is at.
        if (start < 0 || m_adapter.entry(start).kind != Kind::row)
            start = readingRow();
        if (start < 0)
            return;
        const int direction = key == Qt::Key_Down || key == Qt::Key_PageDown ? 1 : -1;
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            target = nextRowEntry(start, direction);
        } else {
            // A page: the row a screen's height away, and the list goes with it, so the current
            // row keeps its place on the screen.
            measureAround(start);
            const int fromTop = visualRect(m_adapter.index(start)).top();
            const bool shown = visualRect(m_adapter.index(start)).intersects(viewport()->rect());
            const QModelIndex at = indexAt(QPoint(viewport()->width() / 2, fromTop + direction * viewport()->height()));
            if (at.isValid()) {
                target = at.row();
                if (m_adapter.entry(target).kind != Kind::row) {
                    const int onward = nextRowEntry(target, direction);
                    target = onward >= 0 ? onward : nextRowEntry(target, -direction);
                }
            } else {
                target = direction > 0 ? nextRowEntry(rows, -1) : nextRowEntry(-1, 1);
            }
            // A page that lands on the start row or before it falls back to the next row in that
            // direction, so every page press moves.
            if (target >= 0 && (target - start) * direction <= 0)
                target = nextRowEntry(start, direction);
            if (target >= 0) {
                measureAround(target);
                // Only when the start row was in view does the list scroll by the distance between
                // the two rows, putting the target where the start was.
                if (shown)
                    bar->setValue(bar->value() + visualRect(m_adapter.index(target)).top() - fromTop);
            }
        }
        // At either end the current row stays where it was, and is still brought into view.
        if (target < 0)
            target = start;
        measureAround(target);
        ensureEntryVisible(target);
    }
    if (target < 0)
        return;
    setCurrentRow(target);
    viewport()->update();
    if (viewport()->underMouse())
        updateHover(viewport()->mapFromGlobal(QCursor::pos()));
    const CapturedNotification n = m_adapter.entry(target).notif; // the signal may rebuild the list
    emit keyMovedTo(n);
}

void ArchiveListView::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Shift and Control do not stop these keys; Alt and Meta combinations go to the base
        // class.
        if (!(e->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
            moveByKey(e->key());
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(e);
}

// The base class's key handling never moves the current index; movement is moveByKey's alone.
QModelIndex ArchiveListView::moveCursor(CursorAction, Qt::KeyboardModifiers) { return currentIndex(); }

} // namespace bc
