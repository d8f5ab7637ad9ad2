/*
 * Builds every row once in the constructor: the title, one row per quick range, then a no-data
 * label or a scroll area of day rows grouped by month with their counts, and a footer. Each
 * PopoverRow paints itself and runs its action on click, Return, Enter or Space. The actions only
 * forward the preset or day key to the callbacks, so the popover changes no selection itself.
 * popup() sizes, places and shows the window.
 */
#include "archive/DateSelectionPopover.h"

#include "platform/L10n.h"
#include "ui/ViewStyle.h"

#include <QEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace bc {

namespace {

// Makes a plain-text label, so localised or month text is never read as markup, in the secondary
// colour at the given opacity: 0.7 for section headers, 1.0 for the title.
QLabel* textLabel(const QString& text, qreal size, QFont::Weight weight, qreal opacity, QMargins margins, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ViewStyle::font(size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ViewStyle::withAlpha(ViewStyle::secondary(pal), opacity));
    l->setPalette(pal);
    l->setContentsMargins(margins);
    return l;
}

QString sectionLabelText(const QString& key) { return L10n::text(key); }

} // namespace

DateSelectionPopover::DateSelectionPopover(QStringList availableDates, QHash<QString, int> notificationsPerDay,
    std::function<void(DateRangePreset)> onSelectPreset, std::function<void(const QString&)> onSelectDay, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_availableDates(std::move(availableDates))
    , m_perDay(std::move(notificationsPerDay))
    , m_onSelectPreset(std::move(onSelectPreset))
    , m_onSelectDay(std::move(onSelectDay))
{
    setObjectName(QStringLiteral("dateSelectionPopover"));
    // The two extra pixels are the 1-pixel layout margins on each side, which keep the children
    // inside the border paintEvent draws.
    setFixedWidth(px(240) + 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    layout->addWidget(textLabel(L10n::text("datePopover.title"), 12, QFont::DemiBold, 1.0,
        QMargins(px(14), px(12), px(14), px(6)), this));
    layout->addWidget(ViewStyle::divider(this));

    layout->addWidget(textLabel(sectionLabelText("datePopover.quickRanges"), 10, QFont::DemiBold, 0.7,
        QMargins(px(14), px(8), px(14), px(2)), this));
    for (DateRangePreset preset : dateRange::allPresets()) {
        // Preset rows get no badge (nullopt); each row's lambda captures its own preset by value
        // and hands it back on click.
        auto* row = new PopoverRow(dateRange::symbol(preset), dateRange::title(preset), std::nullopt,
            [this, preset] {
                if (m_onSelectPreset)
                    m_onSelectPreset(preset);
            },
            this);
        m_presetRows.append(row);
        layout->addWidget(row);
    }
    layout->addSpacing(px(6));
    layout->addWidget(ViewStyle::divider(this));
    layout->addSpacing(px(6));

    layout->addWidget(textLabel(sectionLabelText("datePopover.specificDays"), 10, QFont::DemiBold, 0.7,
        QMargins(px(14), px(8), px(14), px(2)), this));
    // With no loaded days only a label is added; m_noData turning non-null is what showsNoData()
    // reports, and m_dayRows stays empty.
    if (m_availableDates.isEmpty()) {
        auto* none = textLabel(L10n::text("datePopover.noData"), 11, QFont::Normal, 1.0,
            QMargins(px(14), 0, px(14), px(8)), this);
        m_noData = none;
        layout->addWidget(none);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto* content = new QWidget(scroll);
        content->setAutoFillBackground(false);
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        for (const MonthGroup& group : dateRange::groupDaysByMonth(m_availableDates)) {
            col->addWidget(textLabel(group.month, 10, QFont::DemiBold, 0.7,
                QMargins(px(14), px(6), px(14), px(2)), content));
            for (const QString& day : group.days) {
                // A day missing from the count map still gets a badge showing 0, because value()
                // falls back to 0 rather than to no badge.
                auto* row = new PopoverRow(QStringLiteral("calendar"), dateRange::shortDayLabel(day),
                    m_perDay.value(day, 0),
                    [this, day] {
                        if (m_onSelectDay)
                            m_onSelectDay(day);
                    },
                    content);
                m_dayRows.append(row);
                col->addWidget(row);
            }
        }
        col->addStretch(1);
        scroll->setWidget(content);
        scroll->setMaximumHeight(px(260));
        // Caps the list at px(260) and scrolls beyond that; a shorter list, say 150 pixels of
        // rows, gets a minimum of 150 so adjustSize in popup() shows it whole.
        scroll->setMinimumHeight(std::min(px(260), content->sizeHint().height()));
        layout->addWidget(scroll);
    }
    layout->addWidget(ViewStyle::divider(this));
    layout->addWidget(textLabel(L10n::text("datePopover.footer"), 10, QFont::Normal, 0.6,
        QMargins(px(14), px(6), px(14), px(6)), this));
}

void DateSelectionPopover::popup(QWidget* anchor)
{
    // adjustSize must come first, because the centring and screen checks below read width() and
    // height().
    adjustSize();
    QPoint pos = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height() + 4));
    if (QScreen* screen = anchor->screen()) {
        const QRect avail = screen->availableGeometry();
        // Keeps the popup on screen horizontally: with the screen spanning x 0 to 1919 and a
        // 242-pixel popup, x 1779 is clamped to 1677; std::max keeps the upper bound at or above
        // the lower one when the popup is wider than the screen, as std::clamp requires.
        pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() - width())));
        // When the popup would run past the screen bottom it opens above the anchor instead, again
        // with a 4-pixel gap.
        if (pos.y() + height() > avail.bottom())
            pos.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
    }
    move(pos);
    show();
}

void DateSelectionPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Square corners: without a compositor a transparent corner would show black.
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QPen(ViewStyle::withAlpha(palette().color(QPalette::WindowText), 0.22), 1));
    // The half-pixel inset puts the 1-pixel border on pixel centres, so antialiasing draws it
    // crisp instead of spread over two pixels.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

PopoverRow::PopoverRow(QString icon, QString label, std::optional<int> badge, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_label(std::move(label))
    , m_badge(badge)
    , m_action(std::move(action))
{
    // Hover events drive m_hovered through enterEvent and leaveEvent; TabFocus lets keyboard users
    // reach rows, and the label doubles as the accessible name.
    setAttribute(Qt::WA_Hover);
    // A row keeps its height; a list longer than its frame scrolls instead of squeezing rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_label);
}

void PopoverRow::trigger()
{
    if (m_action)
        m_action();
}

QSize PopoverRow::sizeHint() const
{
    const QFontMetrics fm(ViewStyle::font(12));
    return { px(240), fm.height() + px(10) };
}

void PopoverRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    if (m_hovered || hasFocus())
        p.fillRect(rect(), ViewStyle::withAlpha(ViewStyle::accent(pal), 0.08));
    const qreal left = ViewStyle::px(14);
    const qreal iconBox = ViewStyle::px(16);
    ViewStyle::drawSymbol(p, QRectF(left, (height() - ViewStyle::px(13)) / 2.0, iconBox, ViewStyle::px(13)),
        m_icon, ViewStyle::accent(pal));
    qreal right = width() - ViewStyle::px(14);
    // The badge is laid out from the right edge inward, then right moves to its left side minus
    // px(8), so the label's space shrinks by the badge width.
    if (m_badge) {
        const QFont bf = ViewStyle::monoDigitFont(10);
        const QString text = QLocale().toString(*m_badge);
        const QFontMetricsF fm(bf);
        const qreal w = fm.horizontalAdvance(text) + ViewStyle::px(10);
        const qreal h = fm.height() + ViewStyle::px(2);
        const QRectF badgeRect(right - w, (height() - h) / 2.0, w, h);
        QPainterPath path;
        path.addRoundedRect(badgeRect, 4, 4);
        p.fillPath(path, ViewStyle::withAlpha(ViewStyle::secondary(pal), 0.12));
        p.setFont(bf);
        p.setPen(ViewStyle::secondary(pal));
        p.drawText(badgeRect, Qt::AlignCenter, text);
        right = badgeRect.left() - ViewStyle::px(8);
    }
    p.setFont(ViewStyle::font(12));
    p.setPen(pal.color(QPalette::WindowText));
    const qreal textLeft = left + iconBox + ViewStyle::px(8);
    const QRectF textRect(textLeft, 0, right - textLeft, height());
    // The label is elided with an ellipsis to fit between the icon and the badge or the right
    // margin.
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(p.font()).elidedText(m_label, Qt::ElideRight, textRect.width()));
}

void PopoverRow::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void PopoverRow::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void PopoverRow::mouseReleaseEvent(QMouseEvent* e)
{
    // Triggers only when the button is released over the row, so pressing and dragging off the row
    // cancels.
    if (rect().contains(e->position().toPoint()))
        trigger();
}

void PopoverRow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        trigger();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace bc
