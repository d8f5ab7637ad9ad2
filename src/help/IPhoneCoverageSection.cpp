/*
 * Builds the iPhone page as groups of headings, paragraphs, rows and a table, each in its own
 * vertical layout and separated by dividers, with a walkthrough card and a control bar in the
 * middle. The walkthrough state is just m_animStep and the optional timer id m_animTimer.
 * refresh() derives the highlighted row, the button states, the play label and the counter from
 * those two, and every change ends with it. Playing chains one-shot timers from the clock. Showing
 * the page starts them, hiding it stops them, and the destructor cancels any timer still pending.
 */
#include "help/IPhoneCoverageSection.h"

#include "help/HelpTable.h"
#include "help/HelpText.h"
#include "help/WalkthroughStepRow.h"
#include "platform/Clock.h"
#include "platform/L10n.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace bc {

namespace {

QVBoxLayout* group(int spacing)
{
    // No parent; the layout is owned once it is added to the stack.
    auto* g = new QVBoxLayout;
    g->setSpacing(spacing);
    return g;
}

// A short vertical line under the number badges, between two step rows.
QWidget* connector()
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    // The left margin puts the 1 px rule under the centres of the step badges.
    row->setContentsMargins(WalkthroughStepRow::badgeCentreX(), 0, 0, 0);
    row->setSpacing(0);
    auto* rule = new ui::Divider;
    rule->setFixedSize(1, 16);
    row->addWidget(rule);
    row->addStretch(1);
    return line;
}

} // namespace

IPhoneCoverageSection::IPhoneCoverageSection(Clock& clock, QWidget* parent) : HelpPage(24, parent), m_clock(clock)
{
    // The steps must exist before buildCard() reads them; screen names are literal, and captions
    // go through localized().
    m_steps = {
        { QStringLiteral("gearshape.fill"), ui::Tint::gray, QStringLiteral("Settings"), localized("help.iphone.step.1") },
        { QStringLiteral("bell.fill"), ui::Tint::red, QStringLiteral("Notifications"), localized("help.iphone.step.2") },
        { QStringLiteral("iphone.and.arrow.forward"), ui::Tint::blue, QStringLiteral("Allow Notifications From iPhone"),
            localized("help.iphone.step.3") },
        { QStringLiteral("switch.2"), ui::Tint::green, QStringLiteral("Toggle ON"), localized("help.iphone.step.4") },
        { QStringLiteral("checkmark.seal.fill"), ui::Tint::green, QStringLiteral("Done"), localized("help.iphone.step.5") },
    };

    addTitle("help.iphone.title");

    QVBoxLayout* routing = group(10);
    addHeading("help.iphone.h.routing", routing);
    addParagraph("help.iphone.p.routing", routing);
    stack()->addLayout(routing);
    stack()->addWidget(new ui::Divider);

    QVBoxLayout* solution = group(10);
    addHeading("help.iphone.h.solution", solution);
    addParagraph("help.iphone.p.solution", solution);
    addHeading("help.iphone.h.requirements", solution);
    addRow("iphone", ui::Tint::primary, "help.iphone.req.ios18.title", "help.iphone.req.ios18.desc", solution);
    addRow("applelogo", ui::Tint::primary, "help.iphone.req.appleId.title", "help.iphone.req.appleId.desc", solution);
    addRow("wifi", ui::Tint::blue, "help.iphone.req.wifi.title", "help.iphone.req.wifi.desc", solution);
    addRow("bell.badge", ui::Tint::orange, "help.iphone.req.notifs.title", "help.iphone.req.notifs.desc", solution);
    stack()->addLayout(solution);
    stack()->addWidget(new ui::Divider);

    noteKey(WalkthroughStepRow::numberKey());
    // The same format string that refresh() passes to L10n::format for the counter.
    noteKey(QStringLiteral("Step %lld of %lld"));
    QVBoxLayout* walkthrough = group(16);
    addHeading("help.iphone.h.howToEnable", walkthrough);
    walkthrough->addWidget(buildCard());
    walkthrough->addLayout(buildControls());
    stack()->addLayout(walkthrough);
    stack()->addWidget(new ui::Divider);

    QVBoxLayout* nativeMac = group(10);
    addHeading("help.iphone.h.nativeMac", nativeMac);
    addParagraph("help.iphone.p.nativeMac", nativeMac);
    addParagraph("help.iphone.p.nativeMac2", nativeMac);
    stack()->addLayout(nativeMac);
    stack()->addWidget(new ui::Divider);

    QVBoxLayout* settings = group(10);
    addHeading("help.iphone.h.iphoneSettings", settings);
    addTable({ "iPhone Setting", "Effect" },
        {
            { "Alert style = None (silent)", "Captured via usernoted DB poller within 30s (no banner)" },
            { "Alert style = Banners", "✅ Captured immediately by AXObserver" },
            { "Alert style = Alerts", "✅ Captured; user must dismiss manually" },
            { "Allow Notifications From iPhone = OFF", "iPhone notifications not mirrored to Mac" },
            { "Focus mode active on iPhone", "Notifications may be delayed; still captured via usernoted DB" },
            { "iPhone powered off", "No mirroring — notifications not forwarded" },
        },
        settings);
    stack()->addLayout(settings);

    // Runs last because it uses the buttons and counter built above; the page starts at step 1,
    // paused, until it is shown.
    refresh();
}

// Without this, a pending tick could call back into a destroyed page.
IPhoneCoverageSection::~IPhoneCoverageSection() { cancelTimer(); }

QWidget* IPhoneCoverageSection::buildCard()
{
    auto* card = new ui::Box;
    card->setObjectName(QStringLiteral("walkthroughCard"));
    card->setFill(ui::Box::Fill::window);
    card->setStroke(ui::Tint::primary, 0.12);
    card->setRadius(12);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(0);
    for (int i = 0; i < m_steps.size(); ++i) {
        const Step& step = m_steps[i];
        auto* row = new WalkthroughStepRow(i, step.icon, step.color, step.screen, step.label);
        m_rows << row;
        rows->addWidget(row);
        // Connectors go only between rows: five steps give four.
        if (i < m_steps.size() - 1)
            rows->addWidget(connector());
    }
    return card;
}

QLayout* IPhoneCoverageSection::buildControls()
{
    auto* bar = new QHBoxLayout;
    bar->setSpacing(12);
    m_back = new ui::Button(QString(), ui::Button::Kind::bordered);
    m_back->setObjectName(QStringLiteral("walkthroughBack"));
    m_back->setSymbol(QStringLiteral("chevron.left"));
    connect(m_back, &QAbstractButton::clicked, this, &IPhoneCoverageSection::previous);
    m_play = new ui::Button(QString(), ui::Button::Kind::prominent);
    m_play->setObjectName(QStringLiteral("walkthroughPlay"));
    connect(m_play, &QAbstractButton::clicked, this, &IPhoneCoverageSection::togglePlay);
    m_forward = new ui::Button(QString(), ui::Button::Kind::bordered);
    m_forward->setObjectName(QStringLiteral("walkthroughForward"));
    m_forward->setSymbol(QStringLiteral("chevron.right"));
    connect(m_forward, &QAbstractButton::clicked, this, &IPhoneCoverageSection::next);
    m_counter = new HelpText(QString(), ui::systemFont(12), ui::Tint::secondary);
    m_counter->setObjectName(QStringLiteral("walkthroughCounter"));
    bar->addWidget(m_back);
    bar->addWidget(m_play);
    bar->addWidget(m_forward);
    bar->addStretch(1);
    bar->addWidget(m_counter, 0, Qt::AlignVCenter);
    return bar;
}

void IPhoneCoverageSection::startTimer()
{
    // A second start would otherwise leave two chains of ticks running.
    cancelTimer();
    schedule();
    refresh();
}

void IPhoneCoverageSection::schedule()
{
    m_animTimer = m_clock.singleShot(intervalMs, this, [this] {
        // The tick consumed this timer; the next one keeps the walkthrough going.
        m_animTimer.reset();
        // Scheduling comes before advancing, so the refresh inside advance() still sees a timer
        // and shows Pause.
        schedule();
        advance();
    });
}

void IPhoneCoverageSection::stopTimer()
{
    cancelTimer();
    refresh();
}

void IPhoneCoverageSection::cancelTimer()
{
    if (m_animTimer) {
        m_clock.cancel(*m_animTimer);
        m_animTimer.reset();
    }
}

void IPhoneCoverageSection::advance()
{
    // Wraps around: with five steps, step index 4 goes to 0.
    m_animStep = m_animStep < m_steps.size() - 1 ? m_animStep + 1 : 0;
    refresh();
}

void IPhoneCoverageSection::previous()
{
    // Stepping by hand ends playback.
    stopTimer();
    // Clamped, not wrapped: at the first step Back leaves the index at 0, and the button is
    // disabled there anyway.
    m_animStep = std::max<qint64>(m_animStep - 1, 0);
    refresh();
}

void IPhoneCoverageSection::next()
{
    stopTimer();
    // At the last step the index stays at m_steps.size() - 1.
    m_animStep = std::min<qint64>(m_animStep + 1, m_steps.size() - 1);
    refresh();
}

void IPhoneCoverageSection::togglePlay()
{
    if (isRunning())
        stopTimer();
    else
        startTimer();
}

void IPhoneCoverageSection::refresh()
{
    for (WalkthroughStepRow* row : std::as_const(m_rows))
        row->setCurrent(row->index() == m_animStep);
    m_back->setEnabled(m_animStep > 0);
    m_forward->setEnabled(m_animStep < m_steps.size() - 1);
    const bool running = isRunning();
    m_play->setText(localized(running ? "Pause" : "Play"));
    m_play->setSymbol(running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setFillTint(running ? ui::Tint::orange : ui::Tint::accent);
    // The button is never narrower than 94 px, and grows if its label needs more.
    m_play->setFixedWidth(std::max(70 + 24, m_play->sizeHint().width()));
    // The index is 0-based and the counter 1-based: index 0 of five steps reads as step 1 of 5.
    m_counter->setText(L10n::format(QStringLiteral("Step %lld of %lld"), m_animStep + 1, qint64(m_steps.size())));
}

void IPhoneCoverageSection::showEvent(QShowEvent* e)
{
    HelpPage::showEvent(e);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // only a real show of the page starts playback.
    if (!e->spontaneous())
        startTimer();
}

void IPhoneCoverageSection::hideEvent(QHideEvent* e)
{
    // Likewise, minimising the window leaves playback running; removing the page stops it.
    if (!e->spontaneous())
        stopTimer();
    HelpPage::hideEvent(e);
}

} // namespace bc
