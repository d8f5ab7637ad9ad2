#include "diagnostics/PollCard.h"

#include "diagnostics/DiagnosticsStyle.h"
#include "platform/L10n.h"
#include "ui/Ui.h"

#include <QPainter>
#include <cmath>

namespace bc {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 8;
constexpr int kRing = 22;
constexpr int kSpacing = 8;
constexpr int kMaxWidth = 110;

QFont captionFont() { return DiagnosticsStyle::mono(9, QFont::DemiBold); }
QFont valueFont() { return DiagnosticsStyle::mono(11, QFont::Medium); }
QColor purple() { return DiagnosticsStyle::color(DiagnosticsStyle::lightPurple); }

} // namespace

PollCard::PollCard(double nextIn, bool isPolling, QWidget* parent)
    : QWidget(parent), m_nextIn(nextIn), m_isPolling(isPolling), m_shown(progressFor(nextIn, isPolling))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMaximumWidth(kMaxWidth);
    m_animation.setDuration(1000);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        update();
    });
    setAccessibleName(L10n::text(QStringLiteral("Next Poll")));
    setAccessibleDescription(valueText());
}

double PollCard::progressFor(double nextIn, bool isPolling) { return isPolling ? 1.0 - nextIn / countdownSeconds : 1.0; }

QString PollCard::valueText() const
{
    if (!m_isPolling)
        return L10n::text(QStringLiteral("idle"));
    return L10n::format(QStringLiteral("%llds"), qint64(std::trunc(m_nextIn)));
}

void PollCard::setNextIn(double nextIn)
{
    // The ring moves over a second whenever the number of seconds changes.
    const bool changed = nextIn != m_nextIn;
    m_nextIn = nextIn;
    moveTo(progress(), changed);
}

void PollCard::setIsPolling(bool isPolling)
{
    m_isPolling = isPolling;
    moveTo(progress(), false);
}

void PollCard::moveTo(double target, bool animate)
{
    setAccessibleDescription(valueText());
    update();
    const bool running = m_animation.state() == QAbstractAnimation::Running;
    // A change of the polling flag alone that lands where the ring is already heading lets the
    // movement finish.
    if (!animate && running && m_animation.endValue().toDouble() == target)
        return;
    m_animation.stop();
    if (!animate || target == m_shown) {
        m_shown = target;
        return;
    }
    m_animation.setStartValue(m_shown);
    m_animation.setEndValue(target);
    m_animation.start();
}

QSize PollCard::sizeHint() const
{
    const QFontMetrics cm(captionFont());
    const QFontMetrics vm(valueFont());
    const int textW = std::max({ cm.horizontalAdvance(L10n::text(QStringLiteral("Next Poll")).toUpper()),
        vm.horizontalAdvance(L10n::format(QStringLiteral("%llds"), qint64(30))),
        vm.horizontalAdvance(L10n::text(QStringLiteral("idle"))) });
    const int h = std::max(kRing, cm.height() + 2 + vm.height()) + 2 * kPadY;
    return { std::min(kMaxWidth, kPadX + kRing + kSpacing + textW + kPadX), h };
}

void PollCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = purple();
    DiagnosticsStyle::paintCard(p, rect(), c, 0.07, 0.15, 8);

    // The ring: track, arc from the top clockwise, the timer symbol in the middle.
    const QRectF ring(kPadX + 1, (height() - kRing) / 2.0 + 1, kRing - 2, kRing - 2);
    p.setPen(QPen(DiagnosticsStyle::withOpacity(c, 0.2), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    const double shown = std::clamp(m_shown, 0.0, 1.0);
    if (shown > 0) {
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, 90 * 16, -int(std::lround(shown * 360 * 16)));
    }
    const int symbol = 9;
    p.drawPixmap(QRectF(ring.center().x() - symbol / 2.0, ring.center().y() - symbol / 2.0, symbol, symbol).toRect(),
        DiagnosticsStyle::symbol(QStringLiteral("timer"), symbol, c));

    const int x = kPadX + kRing + kSpacing;
    const int w = width() - x - kPadX;
    const QFontMetrics cm(captionFont());
    const QFontMetrics vm(valueFont());
    const int top = (height() - (cm.height() + 2 + vm.height())) / 2;
    p.setFont(captionFont());
    p.setPen(ui::color(ui::Tint::secondary));
    p.drawText(QRect(x, top, w, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        cm.elidedText(L10n::text(QStringLiteral("Next Poll")).toUpper(), Qt::ElideRight, w));
    p.setFont(valueFont());
    p.setPen(ui::color(ui::Tint::primary));
    p.drawText(QRect(x, top + cm.height() + 2, w, vm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        vm.elidedText(valueText(), Qt::ElideRight, w));
}

} // namespace bc
