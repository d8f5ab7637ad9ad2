/*
 * Builds and paints one walkthrough row. The layout only reserves empty, mouse-transparent slots
 * for the badge, icon and arrow, and paintEvent draws into their geometry. setCurrent switches the
 * screen name's tint and moves m_emphasis between 0 and 1 through a 300 ms eased animation, and
 * each change of value repaints the row. Every painted colour, the shadow, the background and the
 * arrow size scale with that one value, so a half-finished fade draws a half-mixed look.
 */
#include "help/WalkthroughStepRow.h"

#include "help/HelpText.h"
#include "platform/L10n.h"
#include "platform/Symbols.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace bc {

namespace {

// The layout and badgeCentreX share these constants, so changing padX or badgeSize also moves the
// connectors.
constexpr int padX = 14;
constexpr int padY = 10;
constexpr int badgeSize = 32;
constexpr int symbolSize = 17;

// Blends every channel linearly, alpha included. t = 0 gives a and t = 1 gives b; t = 0.5 between
// black and white gives (0.5, 0.5, 0.5).
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// An empty placeholder of fixed size. It only holds room in the layout for something painted
// later, and lets clicks pass through to the row.
QWidget* slot(int w, int h)
{
    auto* s = new QWidget;
    s->setFixedSize(w, h);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    return s;
}

} // namespace

// Passed to L10n::format together with a 64-bit step number, which matches the %lld conversion.
QString WalkthroughStepRow::numberKey() { return QStringLiteral("%lld"); }

// With padX 14 and badgeSize 32 this gives 30, measured from the row's left edge, because the
// badge slot is the first item after the left margin.
int WalkthroughStepRow::badgeCentreX() { return padX + badgeSize / 2; }

// The badge shows index + 1, so step 0 reads as 1. The addition is done in 64 bits to match the
// format key.
WalkthroughStepRow::WalkthroughStepRow(int index, const QString& icon, ui::Tint color, const QString& screen,
    const QString& label, QWidget* parent)
    : QWidget(parent), m_index(index), m_icon(icon), m_color(color),
      m_number(L10n::format(numberKey(), qint64(index) + 1)), m_animation(new QVariantAnimation(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padX, padY, padX, padY);
    row->setSpacing(14);
    m_badgeSlot = slot(badgeSize, badgeSize);
    row->addWidget(m_badgeSlot, 0, Qt::AlignVCenter);
    m_iconSlot = slot(22, symbolSize);
    row->addWidget(m_iconSlot, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_screen = new HelpText(screen, ui::headline(), ui::Tint::secondary);
    m_label = new HelpText(label, ui::systemFont(12), ui::Tint::secondary);
    texts->addWidget(m_screen);
    texts->addWidget(m_label);
    row->addLayout(texts, 1);
    m_arrowSlot = slot(symbolSize, symbolSize);
    row->addWidget(m_arrowSlot, 0, Qt::AlignVCenter);

    m_animation->setDuration(300);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step copies its value into m_emphasis and repaints, so paintEvent needs no
    // other link to the animation.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_emphasis = v.toReal();
        update();
    });
}

QString WalkthroughStepRow::screen() const { return m_screen->text(); }

QString WalkthroughStepRow::label() const { return m_label->text(); }

void WalkthroughStepRow::setCurrent(bool current)
{
    // Returning on an unchanged state keeps repeated calls from restarting a fade that is already
    // running.
    if (current == m_current)
        return;
    m_current = current;
    m_screen->setTint(current ? ui::Tint::primary : ui::Tint::secondary);
    m_animation->stop();
    if (!isVisible()) {
        // Nothing to watch: take the new look at once.
        m_emphasis = current ? 1.0 : 0.0;
        update();
        return;
    }
    // Starting from the present emphasis, not from 0 or 1, lets a change that reverses a running
    // fade carry on smoothly, for example from 0.6 back to 0.
    m_animation->setStartValue(m_emphasis);
    m_animation->setEndValue(current ? 1.0 : 0.0);
    m_animation->start();
}

void WalkthroughStepRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal e = m_emphasis;
    const QColor stepColor = ui::color(m_color);

    // The tinted background appears only while emphasis is above 0. At e = 1 its opacity is 0.08.
    if (e > 0) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(background, ui::color(m_color, 0.08 * e));
    }

    // Badge, with a soft shadow in the step's colour while current.
    const QRectF badge = QRectF(m_badgeSlot->geometry());
    if (e > 0) {
        // Four rings reach from 4 px down to 1 px outside the badge, each at alpha 0.1 × e. They
        // overlap, so the band next to the badge is covered four times and looks darker than the
        // outer edge.
        for (int ring = 4; ring >= 1; --ring) {
            QColor shadow = stepColor;
            shadow.setAlphaF(0.4 * e * 0.25);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            p.drawEllipse(badge.adjusted(-ring, -ring, ring, ring));
        }
    }
    p.setPen(Qt::NoPen);
    // The badge fill and the number's colour both blend with e. At 0 they are the control
    // background and the secondary tint; at 1 they are the step colour and white.
    p.setBrush(mix(ui::controlBackground(), stepColor, e));
    p.drawEllipse(badge);
    QFont numberFont = ui::systemFont(13, QFont::Bold);
    p.setFont(numberFont);
    p.setPen(mix(ui::color(ui::Tint::secondary), QColor(Qt::white), e));
    p.drawText(badge, Qt::AlignCenter, m_number);

    const QColor symbolColor = mix(ui::color(ui::Tint::secondary), stepColor, e);
    const QRect iconRect = m_iconSlot->geometry();
    // The symbol is centred horizontally in its 22-wide slot and shifted 1 px right. It is aligned
    // to the top, which fills the slot because the slot's height equals symbolSize.
    p.drawPixmap(QRect(iconRect.center().x() - symbolSize / 2 + 1, iconRect.top(), symbolSize, symbolSize),
        Symbols::pixmap(m_icon, symbolSize, symbolColor));

    if (e > 0) {
        // The arrow grows from its centre and fades in.
        const QRectF arrow = QRectF(m_arrowSlot->geometry());
        // The arrow's side is 17 × e, for example 8.5 px halfway through a fade. The 0.01 floor
        // keeps the target rectangle above zero size.
        const qreal size = symbolSize * std::max(0.01, e);
        const QRectF target(arrow.center().x() - size / 2, arrow.center().y() - size / 2, size, size);
        p.setOpacity(e);
        p.drawPixmap(target, Symbols::pixmap(QStringLiteral("arrow.right.circle.fill"), symbolSize, stepColor),
            QRectF(0, 0, symbolSize * 2, symbolSize * 2));
        p.setOpacity(1);
    }
}

} // namespace bc
