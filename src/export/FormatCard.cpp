/*
 * Implements the export sheet's format card, a button whose text is the format's raw value,
 * painted as a rounded box with the format's symbol centred above that name. setSelected repaints
 * only when the state really changes. paintEvent switches the fill, the outline width, the symbol
 * tint and the name's weight on that state. The size hints measure the name in the demi-bold
 * weight that selection uses, so selecting a card never needs more room than the hint asked for.
 */
#include "export/FormatCard.h"

#include "platform/Symbols.h"
#include "ui/Ui.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace bc {

namespace {

// Sizes in pixels of the symbol's side, the margin around the content and the gap between symbol
// and name; sizeHint and paintEvent both use these values, so they stay in step.
constexpr int kSymbolSize = 22;
constexpr int kPadding = 12;
constexpr int kSpacing = 6;

} // namespace

FormatCard::FormatCard(ExportFormat format, QWidget* parent) : QAbstractButton(parent), m_format(format)
{
    // The raw value serves as both the visible name and the accessible name.
    setText(ExportFormats::rawValue(format));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString FormatCard::symbolName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::txt:
        return QStringLiteral("doc.text");
    case ExportFormat::csv:
        return QStringLiteral("tablecells");
    case ExportFormat::pdf:
        // pdf, and any value outside the listed enumerators, falls through to the return after the
        // switch, so every path returns a string.
        break;
    }
    return QStringLiteral("doc.richtext.fill");
}

QString FormatCard::descriptionKey(ExportFormat format)
{
    switch (format) {
    case ExportFormat::txt:
        return QStringLiteral("export.format.txt.desc");
    case ExportFormat::csv:
        return QStringLiteral("export.format.csv.desc");
    case ExportFormat::pdf:
        break;
    }
    return QStringLiteral("export.format.pdf.desc");
}

void FormatCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QFont FormatCard::nameFont() const { return ui::systemFont(12, m_selected ? QFont::DemiBold : QFont::Normal); }

QSize FormatCard::sizeHint() const
{
    const QFontMetrics fm(ui::systemFont(12, QFont::DemiBold));
    // The height stacks margin, symbol, gap, one text line and margin: with a line height of 16
    // that is 12+22+6+16+12 = 68.
    return { fm.horizontalAdvance(text()) + 2 * kPadding, kPadding + kSymbolSize + kSpacing + fm.height() + kPadding };
}

// The width may shrink to the symbol plus its margins, which can clip the name, but the height
// never drops below the full hint.
QSize FormatCard::minimumSizeHint() const { return { kSymbolSize + 2 * kPadding, sizeHint().height() }; }

void FormatCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = m_selected ? 1.5 : 0.5;
    // The box is inset by half the pen width so the whole stroke stays inside the widget, e.g. by
    // 0.75 on each side for the selected 1.5 stroke.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, m_selected ? ui::color(ui::Tint::accent, 0.10) : ui::controlBackground());
    p.setPen(QPen(m_selected ? ui::color(ui::Tint::accent) : ui::color(ui::Tint::primary, 0.18), stroke));
    p.drawPath(path);
    if (hasFocus()) {
        p.setPen(QPen(ui::color(ui::Tint::accent, 0.5), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }

    const QFont font = nameFont();
    const QFontMetrics fm(font);
    const int contentHeight = kSymbolSize + kSpacing + fm.height();
    // Symbol and name are centred as one block, so any height beyond the hint is split evenly
    // above and below them.
    const int top = (height() - contentHeight) / 2;
    const QColor symbolColor = ui::color(m_selected ? ui::Tint::accent : ui::Tint::secondary);
    p.drawPixmap(QRect((width() - kSymbolSize) / 2, top, kSymbolSize, kSymbolSize),
        Symbols::pixmap(symbolName(m_format), kSymbolSize, symbolColor));
    p.setFont(font);
    p.setPen(ui::color(m_selected ? ui::Tint::primary : ui::Tint::secondary));
    p.drawText(QRect(0, top + kSymbolSize + kSpacing, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, text());
}

} // namespace bc
