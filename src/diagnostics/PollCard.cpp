#include "diagnostics/PollCard.h"

#include "diagnostics/DiagnosticsStyle.h"
#include "diagnostics/StepClock.h"
#include "platform/L10n.h"
#include "ui/CachedDrawing.h"
#include "ui/Ui.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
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

PollCard::PollCard(double nextIn, bool isPolling, StepClock& clock, QWidget* parent)
    : QWidget(parent), m_nextIn(nextIn), m_isPolling(isPolling), m_shown(progressFor(nextIn, isPolling)), m_clock(clock)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMaximumWidth(kMaxWidth);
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
    // A change of the polling flag alone that lands where the ring is already heading lets the
    // movement finish.
    if (!animate && isMoving() && m_moveTo == target)
        return;
    if (!animate || target == m_shown) {
        m_clock.stop(this);
        m_shown = target;
        return;
    }
    m_moveFrom = m_shown;
    m_moveTo = target;
    m_moveClock.start();
    m_clock.start(this, [this] { step(); });
}

bool PollCard::isMoving() const { return m_clock.isStarted(this); }

void PollCard::step()
{
    // Where the ring is by now: a window that was off screen for a while catches up at once.
    const double done = std::min(1.0, double(m_moveClock.elapsed()) / kMoveMs);
    m_shown = done < 1 ? m_moveFrom + (m_moveTo - m_moveFrom) * done : m_moveTo;
    if (done >= 1)
        m_clock.stop(this);
    // The round caps reach a pen's width beyond the ring.
    update(ringRect().adjusted(-2, -2, 2, 2).toAlignedRect());
}

QRectF PollCard::ringRect() const { return { kPadX + 1.0, (height() - kRing) / 2.0 + 1, kRing - 2.0, kRing - 2.0 }; }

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

void PollCard::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = purple();
    // The card and the ring's track are copied from cached drawings (rasterising their outlines
    // hands the work to threads the paint waits for): a step of the ring costs the arc alone.
    const QString tint = QString::number(c.rgba(), 16);
    ui::drawCached(p, rect(), QStringLiteral("poll card ") + tint,
        [&c](QPainter& cp, const QRectF& r) { DiagnosticsStyle::paintCard(cp, r, c, 0.07, 0.15, 8); });

    // The ring: track, arc from the top clockwise, the timer symbol in the middle.
    const QRectF ring = ringRect();
    const auto track = [&c](QPainter& cp, const QRectF& r) {
        cp.setPen(QPen(DiagnosticsStyle::withOpacity(c, 0.2), 2));
        cp.setBrush(Qt::NoBrush);
        cp.drawEllipse(r.adjusted(1, 1, -1, -1));
    };
    ui::drawCached(p, ring.adjusted(-1, -1, 1, 1), QStringLiteral("poll track ") + tint, track);
    const double shown = std::clamp(m_shown, 0.0, 1.0);
    if (shown > 0) {
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(ring, 90 * 16, -int(std::lround(shown * 360 * 16)));
    }
    const int symbol = 9;
    p.drawPixmap(QRectF(ring.center().x() - symbol / 2.0, ring.center().y() - symbol / 2.0, symbol, symbol).toRect(),
        DiagnosticsStyle::symbol(QStringLiteral("timer"), symbol, c));

    const int x = kPadX + kRing + kSpacing;
    const int w = width() - x - kPadX;
    if (!e->rect().intersects(QRect(x, 0, w, height())))
        return;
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
