/*
 * Shows a guide for granting full disk access and detects when access has been given. The view
 * takes a readable file at paths::usernotedDatabase() as the sign of access. It checks once when
 * first shown, then polls once a second through the injected Clock while visible, up to maxPolls
 * checks. The check button also tests on demand. The first success calls onEnabled, once only; a
 * failed manual check fades in the not-detected warning, and opening the settings hides it again.
 * Hiding or destroying the view cancels any pending poll.
 */
#include "app/FullDiskAccessView.h"

#include "platform/Clock.h"
#include "platform/L10n.h"
#include "platform/Paths.h"
#include "platform/SystemSettings.h"
#include "ui/Ui.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace bc {

namespace {

QString t(const char* key) { return L10n::text(QString::fromLatin1(key)); }

QWidget* iconLine(const QString& symbol, ui::Tint tint, const QString& text)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // Top alignment keeps the symbol at the first line when the text takes several lines; the text
    // gets all spare width (stretch 1).
    h->addWidget(new ui::SymbolView(symbol, 14, tint), 0, Qt::AlignTop);
    h->addWidget(new ui::Label(text, ui::systemFont(13), ui::Tint::primary, true), 1);
    return w;
}

QVBoxLayout* boxLayout(ui::Box* box, int spacing)
{
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(spacing);
    return v;
}

QWidget* fdaStep(const QString& number, const QString& text)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* circle = new ui::Box;
    // An 18 by 18 box with radius 9 draws as a filled circle holding the step number.
    circle->setFill(ui::Box::Fill::tint, ui::Tint::accent);
    circle->setRadius(9);
    circle->setFixedSize(18, 18);
    auto* cl = new QVBoxLayout(circle);
    cl->setContentsMargins(0, 0, 0, 0);
    auto* num = new ui::Label(number, ui::systemFont(11, QFont::Bold), ui::Tint::white);
    num->setAlignment(Qt::AlignCenter);
    cl->addWidget(num);
    auto* holder = new QWidget;
    auto* hv = new QVBoxLayout(holder);
    // The one-pixel top margin and trailing stretch keep the circle at the top of the row rather
    // than centred against a long step text.
    hv->setContentsMargins(0, 1, 0, 0);
    hv->addWidget(circle);
    hv->addStretch();
    h->addWidget(holder, 0, Qt::AlignTop);
    h->addWidget(new ui::Label(text, ui::systemFont(13), ui::Tint::primary, true), 1);
    return w;
}

// Header: the drive symbol beside the title and subtitle.
QLayout* fdaHeader()
{
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new ui::SymbolView(QStringLiteral("internaldrive"), 40, ui::Tint::secondary), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new ui::Label(t("perm.fda.title"), ui::systemFont(15, QFont::DemiBold), ui::Tint::primary, true));
    titles->addWidget(new ui::Label(t("perm.fda.subtitle"), ui::subheadline(), ui::Tint::secondary, true));
    header->addLayout(titles, 1);
    return header;
}

// What the access brings.
QWidget* fdaBenefits()
{
    auto* benefits = new ui::Box;
    benefits->setObjectName(QStringLiteral("benefitsBox"));
    auto* bl = boxLayout(benefits, 6);
    bl->addWidget(new ui::Label(t("perm.fda.benefits.header"), ui::systemFont(13, QFont::Medium)));
    auto* bRows = new QVBoxLayout;
    bRows->setContentsMargins(4, 0, 0, 0);
    bRows->setSpacing(4);
    bRows->addWidget(iconLine(QStringLiteral("clock.arrow.circlepath"), ui::Tint::accent, t("perm.fda.reason1")));
    bRows->addWidget(iconLine(QStringLiteral("checkmark.shield"), ui::Tint::accent, t("perm.fda.reason2")));
    bl->addLayout(bRows);
    return benefits;
}

// What works without the access.
QWidget* fdaWithoutAccess()
{
    auto* without = new ui::Box;
    without->setFill(ui::Box::Fill::tint, ui::Tint::green, 0.05);
    without->setStroke(ui::Tint::green, 0.2);
    auto* wl = boxLayout(without, 6);
    wl->addWidget(new ui::Label(t("perm.fda.without.header"), ui::systemFont(13, QFont::Medium)));
    auto* wRows = new QVBoxLayout;
    wRows->setContentsMargins(4, 0, 0, 0);
    wRows->setSpacing(4);
    wRows->addWidget(iconLine(QStringLiteral("checkmark.circle.fill"), ui::Tint::green, t("perm.fda.without.row1")));
    wRows->addWidget(iconLine(QStringLiteral("info.circle"), ui::Tint::secondary, t("perm.fda.without.row2")));
    wl->addLayout(wRows);
    return without;
}

// Restart hint
QLayout* fdaRestartHint()
{
    auto* restart = new QHBoxLayout;
    restart->setSpacing(6);
    restart->addWidget(new ui::SymbolView(QStringLiteral("arrow.clockwise.circle"), 12, ui::Tint::secondary), 0, Qt::AlignVCenter);
    restart->addWidget(new ui::Label(t("perm.fda.restartHint"), ui::caption(), ui::Tint::secondary, true), 1);
    return restart;
}

} // namespace

FullDiskAccessView::FullDiskAccessView(std::function<void()> onEnabled, std::function<void()> onSkip, Clock& clock,
    QWidget* parent)
    : QWidget(parent), m_onEnabled(std::move(onEnabled)), m_onSkip(std::move(onSkip)), m_clock(clock),
      m_fdaPath(paths::usernotedDatabase())
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Only the explanation scrolls; the divider and button bar stay fixed below it.
    root->addWidget(ui::scrollArea(buildContent()), 1);
    root->addWidget(new ui::Divider);
    root->addLayout(buildButtonBar());

    connectButtons();
    ui::setDefaultButton(this, m_check);

    resize(520, 720);
}

// The scrolling explanation above the button bar.
QWidget* FullDiskAccessView::buildContent()
{
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(28, 28, 28, 28);
    v->setSpacing(20);

    v->addLayout(fdaHeader());
    v->addWidget(new ui::Divider);
    v->addWidget(fdaBenefits());
    v->addWidget(fdaWithoutAccess());
    v->addWidget(buildHowTo());
    v->addLayout(fdaRestartHint());
    v->addWidget(buildNotDetectedWarning());

    v->addWidget(new ui::Label(t("perm.fda.laterHint"), ui::caption(), ui::Tint::secondary, true));
    v->addStretch();
    return content;
}

// How to: the numbered steps and the button that opens the settings.
QWidget* FullDiskAccessView::buildHowTo()
{
    auto* howto = new ui::Box;
    auto* hl = boxLayout(howto, 10);
    hl->addWidget(new ui::Label(t("perm.fda.howto.header"), ui::systemFont(13, QFont::DemiBold)));
    auto* steps = new QVBoxLayout;
    steps->setSpacing(6);
    // Five steps, read from the keys perm.fda.step1 to perm.fda.step5; changing the count needs
    // matching localized keys.
    for (int i = 1; i <= 5; ++i)
        steps->addWidget(fdaStep(QString::number(i), L10n::text(QStringLiteral("perm.fda.step%1").arg(i))));
    hl->addLayout(steps);
    m_openSettings = new ui::Button(t("perm.fda.openSettings"), ui::Button::Kind::prominent);
    m_openSettings->setSymbol(QStringLiteral("gear"));
    auto* openRow = new QHBoxLayout;
    openRow->setContentsMargins(0, 4, 0, 0);
    openRow->addWidget(m_openSettings);
    openRow->addStretch();
    hl->addLayout(openRow);
    return howto;
}

// Not-detected warning, hidden until a check finds no access.
QWidget* FullDiskAccessView::buildNotDetectedWarning()
{
    m_warning = new ui::Box;
    m_warning->setObjectName(QStringLiteral("notDetectedWarning"));
    m_warning->setFill(ui::Box::Fill::tint, ui::Tint::orange, 0.08);
    m_warning->setStroke(ui::Tint::orange, 0.3);
    auto* warnLayout = new QHBoxLayout(m_warning);
    warnLayout->setContentsMargins(10, 10, 10, 10);
    warnLayout->setSpacing(8);
    warnLayout->addWidget(new ui::SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14, ui::Tint::orange), 0, Qt::AlignVCenter);
    warnLayout->addWidget(new ui::Label(t("perm.fda.notDetected"), ui::systemFont(12), ui::Tint::primary, true), 1);
    // Starts hidden; only setWarning shows it, and it does so with a fade.
    m_warning->setVisible(false);
    return m_warning;
}

// Skip on the left, the check on the right.
QLayout* FullDiskAccessView::buildButtonBar()
{
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(28, 16, 28, 16);
    m_skip = new ui::Button(t("perm.fda.skip"), ui::Button::Kind::plain);
    m_skip->setTextTint(ui::Tint::secondary);
    m_check = new ui::Button(t("perm.fda.enabled"), ui::Button::Kind::prominent, ui::Button::Size::large);
    bar->addWidget(m_skip);
    bar->addStretch();
    bar->addWidget(m_check);
    return bar;
}

void FullDiskAccessView::connectButtons()
{
    connect(m_check, &QAbstractButton::clicked, this, [this] {
        // A failed manual check shows the warning. A successful one goes through reportAccess, so
        // onEnabled still fires at most once even if a poll also saw the access.
        if (isReadable())
            reportAccess();
        else
            setWarning(true);
    });
    connect(m_openSettings, &QAbstractButton::clicked, this, [this] {
        // Hides the warning before sending the user to the settings, so a later failed check fades
        // it in afresh.
        setWarning(false);
        SystemSettings::open(SystemSettings::Pane::fullDiskAccess);
    });
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        if (m_onSkip)
            m_onSkip();
    });
}

FullDiskAccessView::~FullDiskAccessView()
{
    // m_timer is zero when no poll is pending, so only a live one is cancelled.
    if (m_timer)
        m_clock.cancel(m_timer);
}

QWidget* FullDiskAccessView::warningBox() const { return m_warning; }

bool FullDiskAccessView::isReadable() const
{
    return paths::isReadableFile(m_fdaPath);
}

void FullDiskAccessView::reportAccess()
{
    // m_didAutoClose makes this run once: later successes from the button, the first showing or a
    // poll return here without calling onEnabled again.
    if (m_didAutoClose)
        return;
    m_didAutoClose = true;
    setWarning(false);
    if (m_onEnabled)
        m_onEnabled();
}

void FullDiskAccessView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The immediate check happens only on the first showing; later showings rely on polling and
    // the button.
    if (!m_appeared) {
        m_appeared = true;
        if (isReadable())
            reportAccess();
    }
    // Polling restarts on each showing unless a poll is already pending, so showing twice never
    // queues two timers.
    if (!m_timer)
        scheduleTick();
}

void FullDiskAccessView::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Zeroing m_timer after the cancel lets the next showing schedule polling again.
    if (m_timer) {
        m_clock.cancel(m_timer);
        m_timer = 0;
    }
}

void FullDiskAccessView::scheduleTick()
{
    m_timer = m_clock.singleShot(1000, this, [this] {
        // Cleared before tick, since tick may call onEnabled, which can hide the view; hideEvent
        // then finds no stale timer to cancel.
        m_timer = 0;
        tick();
        // Another poll is queued only while the view is visible, under the limit and before
        // success, so polling stops for good after maxPolls checks even if access never appears.
        if (isVisible() && m_pollCount < maxPolls && !m_didAutoClose)
            scheduleTick();
    });
}

void FullDiskAccessView::tick()
{
    // Guards against a poll arriving after the limit or after access was reported; each poll that
    // gets past this counts toward maxPolls.
    if (m_pollCount >= maxPolls || m_didAutoClose)
        return;
    ++m_pollCount;
    if (isReadable())
        reportAccess();
}

void FullDiskAccessView::setWarning(bool shown)
{
    // A call with the current state does nothing, so a second failed check does not restart the
    // fade.
    if (m_showNotActiveWarning == shown)
        return;
    m_showNotActiveWarning = shown;
    if (!shown) {
        // Hiding is immediate, with no fade-out.
        m_warning->setVisible(false);
        return;
    }
    // Fades in.
    auto* effect = new QGraphicsOpacityEffect(m_warning);
    // Opacity is set to 0 before the box becomes visible, so it never flashes fully drawn before
    // the animation starts.
    effect->setOpacity(0);
    m_warning->setGraphicsEffect(effect);
    m_warning->setVisible(true);
    auto* anim = new QPropertyAnimation(effect, "opacity", m_warning);
    anim->setDuration(250);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    // When the 250 ms fade ends the effect is removed (Qt deletes the replaced effect), so the box
    // draws plainly and the next showing builds a fresh effect.
    connect(anim, &QPropertyAnimation::finished, m_warning, [w = m_warning] { w->setGraphicsEffect(nullptr); });
    // DeleteWhenStopped frees the animation once it finishes.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace bc
