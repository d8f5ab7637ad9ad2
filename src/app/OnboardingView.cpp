/*
 * Runs the onboarding as a step wizard: progress dots, one page at a time, and a bar with Back and
 * a main button. Steps map to four pages (welcome, agreement, accessibility, privacy). In the
 * modal form step n is page n; otherwise step 0 is welcome and step n is page n+1, so the
 * agreement page never appears. rebuildPage swaps the page widget and nulls every page-specific
 * pointer, and each update method checks its pointer first, so it does nothing when its page is
 * not built. While the view is visible a clock callback rechecks accessibility trust every second,
 * and the agreement checkbox unlocks only after the text has been scrolled to its end.
 */
#include "app/OnboardingView.h"

#include "app/AppDelegate.h"
#include "app/OnboardingPages.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/L10n.h"
#include "platform/SystemSettings.h"
#include "store/PreferencesStore.h"
#include "ui/AgreementView.h"
#include "ui/Ui.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace bc {

namespace {
QString t(const char* key) { return L10n::text(QString::fromLatin1(key)); }
} // namespace

// ---- ProgressDots

ProgressDots::ProgressDots(int count, QWidget* parent) : QWidget(parent), m_count(count)
{
    // Height fixed at 6 to match the 6-pixel pills painted below.
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// m_current becomes the target at once, while m_shown is the painted position as a real number. A
// 250 ms animation moves m_shown from wherever it currently is toward the target.
void ProgressDots::setCurrent(int step, bool animated)
{
    const int old = m_current;
    m_current = step;
    // Unanimated or unchanged: jump straight to the step and repaint.
    if (!animated || old == step) {
        m_shown = step;
        update();
        return;
    }
    auto* anim = new QVariantAnimation(this);
    anim->setDuration(250);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    anim->setStartValue(static_cast<qreal>(m_shown));
    anim->setEndValue(static_cast<qreal>(step));
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toReal();
        update();
    });
    // DeleteWhenStopped frees the animation when it ends.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void ProgressDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    for (int i = 0; i < m_count; ++i) {
        // Each dot widens from 8 to 24 px as m_shown nears its index. With m_shown at 1.5, dots 1
        // and 2 are 16 px wide each and dot 0 stays at 8.
        const qreal closeness = std::max<qreal>(0, 1 - std::abs(i - m_shown));
        const qreal w = 8 + 16 * closeness;
        // Dots up to m_shown + 0.5 are filled, so during an animation the next dot fills at the
        // halfway point.
        const bool filled = i <= m_shown + 0.5;
        QPainterPath path;
        path.addRoundedRect(QRectF(x, 0, w, 6), 3, 3);
        p.fillPath(path, filled ? ui::color(ui::Tint::accent) : ui::color(ui::Tint::secondary, 0.25));
        x += w + 6;
    }
}

// ---- OnboardingView

OnboardingView::OnboardingView(bool isModal, qint64 startAtStep, std::function<void()> onComplete, Clock& clock,
    QWidget* parent)
    : QWidget(parent), m_isModal(isModal), m_startAtStep(startAtStep), m_onComplete(std::move(onComplete)),
      m_clock(clock), m_axGranted(Accessibility::shared().isProcessTrusted())
{
    setObjectName(QStringLiteral("OnboardingView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* dotsRow = new QHBoxLayout;
    dotsRow->setContentsMargins(28, 24, 28, 18);
    // One dot for each step from 0 to lastStep().
    m_dots = new ProgressDots(static_cast<int>(lastStep() + 1));
    dotsRow->addWidget(m_dots);
    root->addLayout(dotsRow);
    root->addWidget(new ui::Divider);

    m_pageHost = new QVBoxLayout;
    m_pageHost->setContentsMargins(0, 0, 0, 0);
    root->addLayout(m_pageHost, 1);

    root->addWidget(new ui::Divider);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 24, 24, 24);
    m_back = new ui::Button(t("onboarding.btn.back"), ui::Button::Kind::plain);
    m_back->setTextTint(ui::Tint::secondary);
    m_main = new ui::Button(QString(), ui::Button::Kind::prominent, ui::Button::Size::large);
    bar->addWidget(m_back);
    bar->addStretch();
    bar->addWidget(m_main);
    root->addLayout(bar);

    connect(m_back, &QAbstractButton::clicked, this, [this] { goBack(); });
    connect(m_main, &QAbstractButton::clicked, this, [this] { mainClicked(); });
    ui::setDefaultButton(this, m_main);

    setMinimumSize(560, 520);
    // The first page is built for step 0; the requested start step is applied on the first show.
    rebuildPage();
}

OnboardingView::~OnboardingView()
{
    // Cancels a pending accessibility check, whose callback captures this.
    if (m_axTimer)
        m_clock.cancel(m_axTimer);
}

qint64 OnboardingView::currentPage() const
{
    // Example: step 1 is page 1 (agreement) in the modal form, but page 2 (accessibility)
    // otherwise.
    if (m_isModal)
        return m_currentStep;
    return m_currentStep == 0 ? 0 : m_currentStep + 1;
}

QScrollBar* OnboardingView::agreementScrollBar() const
{
    return m_eulaText ? m_eulaText->verticalScrollBar() : nullptr;
}

void OnboardingView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The start step is applied only once, on the first show, so the dots and page jump there
    // without animation.
    if (!m_appeared) {
        m_appeared = true;
        applyStartStep();
    }
    // The once-a-second check resumes on each show; hideEvent cancels it.
    if (!m_axTimer)
        scheduleAxTick();
    // Deferred by one event-loop turn, so the text is visible and laid out when checked; a text
    // that already fits then counts as read.
    if (m_eulaText)
        QTimer::singleShot(0, this, [this] { checkEulaBottom(); });
}

void OnboardingView::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (m_axTimer) {
        m_clock.cancel(m_axTimer);
        m_axTimer = 0;
    }
}

void OnboardingView::scheduleAxTick()
{
    // The callback clears the handle first, so a new tick can be scheduled while pollAccessibility
    // runs. It reschedules only while the view is visible and no other tick is pending.
    m_axTimer = m_clock.singleShot(1000, this, [this] {
        m_axTimer = 0;
        pollAccessibility();
        if (isVisible() && !m_axTimer)
            scheduleAxTick();
    });
}

void OnboardingView::applyStartStep()
{
    // Only steps 1 to lastStep() are applied; step 0 is already showing and out-of-range values
    // are ignored.
    if (m_startAtStep >= 1 && m_startAtStep <= lastStep()) {
        m_currentStep = m_startAtStep;
        m_dots->setCurrent(static_cast<int>(m_currentStep), false);
        rebuildPage();
    }
}

void OnboardingView::setStep(qint64 step)
{
    // Out-of-range and same-step requests are ignored.
    if (step < 0 || step > lastStep() || step == m_currentStep)
        return;
    const qint64 oldPage = currentPage();
    m_currentStep = step;
    m_dots->setCurrent(static_cast<int>(step), true);
    if (currentPage() != oldPage)
        rebuildPage();
    else
        updateButtons();
}

void OnboardingView::mainClicked()
{
    // On the agreement page nothing happens until the box is ticked, and the button is disabled
    // until then too. The last page calls onComplete, and every other page steps forward.
    switch (currentPage()) {
    case 1:
        if (m_eulaAgreed)
            acceptAgreement();
        break;
    case 3:
        if (m_onComplete)
            m_onComplete();
        break;
    default:
        goNext();
        break;
    }
}

void OnboardingView::acceptAgreement()
{
    // The acceptance is kept at once; the settings store writes it through to disk.
    PreferencesStore::shared().setHasAcceptedEULA(true);
    goNext();
}

void OnboardingView::pollAccessibility()
{
    // Checks only on the accessibility page; on any other page the tick does nothing.
    if (currentPage() != 2)
        return;
    const bool granted = Accessibility::shared().isProcessTrusted();
    // The page and buttons are refreshed only when the trust state changes.
    if (granted != m_axGranted) {
        m_axGranted = granted;
        updateAccessibilityPage();
        updateButtons();
    }
    // Runs on every tick while trust is granted, not only on the change.
    if (granted)
        if (AppDelegate* d = AppDelegate::current())
            d->runPermissionFlow();
}

void OnboardingView::rebuildPage()
{
    // The old page is detached, hidden and deleted later rather than at once, so a page whose own
    // signal led here is not destroyed mid-call.
    if (m_page) {
        m_pageHost->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
        m_page = nullptr;
    }
    // Pointers into the old page are nulled, so the update methods and any deferred bottom check
    // find null instead of a deleted widget.
    m_eulaText = nullptr;
    m_agreeBox = nullptr;
    m_agreeLabel = nullptr;
    m_scrollHint = nullptr;
    m_axStatus = nullptr;
    m_axStatusIcon = nullptr;
    m_axStatusText = nullptr;
    m_axOpenBlock = nullptr;
    m_axWarning = nullptr;

    QWidget* content = nullptr;
    switch (currentPage()) {
    case 0:
        content = welcomePage();
        break;
    case 1:
        // The agreement page goes in as is, without an outer scroll area, because its agreement
        // text has its own vertical scroll bar.
        m_page = agreementPage();
        break;
    case 2:
        content = accessibilityPage();
        break;
    default:
        content = privacyPage();
        break;
    }
    if (content) {
        QScrollArea* area = ui::scrollArea(content);
        // The scroll area is named after its page, for example welcomePageScroll.
        area->setObjectName(content->objectName() + QStringLiteral("Scroll"));
        m_page = area;
    }
    m_pageHost->addWidget(m_page, 1);
    // A new child of an already visible widget stays hidden until it is shown explicitly.
    if (isVisible())
        m_page->show();
    updateButtons();
    // A freshly built agreement page gets the same deferred end-of-text check as on show.
    if (m_eulaText && isVisible())
        QTimer::singleShot(0, this, [this] { checkEulaBottom(); });
}

void OnboardingView::updateButtons()
{
    // Back is hidden on step 0, and in the modal form also on step 1, the agreement page.
    m_back->setVisible(m_currentStep >= 1 && !(m_isModal && m_currentStep == 1));
    ui::Button::Kind kind = ui::Button::Kind::prominent;
    bool enabled = true;
    QString label;
    switch (currentPage()) {
    case 0:
        label = t("onboarding.btn.continue");
        break;
    case 1:
        label = t("onboarding.btn.agreeAndContinue");
        enabled = m_eulaAgreed;
        break;
    case 2:
        // Without trust the button reads continue without and drops to the bordered style, but it
        // still advances.
        label = m_axGranted ? t("onboarding.btn.continue") : t("onboarding.btn.continueWithout");
        kind = m_axGranted ? ui::Button::Kind::prominent : ui::Button::Kind::bordered;
        break;
    default:
        label = m_isModal ? t("onboarding.btn.start") : t("onboarding.btn.done");
        break;
    }
    m_main->setText(label);
    m_main->setKind(kind);
    m_main->setEnabled(enabled);
    // The label length changes between pages, so the layout is asked to measure the button again.
    m_main->updateGeometry();
}

QWidget* OnboardingView::agreementPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("agreementPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(28, 20, 28, 14);
    titles->setSpacing(4);
    titles->addWidget(new ui::Label(t("onboarding.eula.title"), ui::systemFont(15, QFont::DemiBold), ui::Tint::primary, true));
    titles->addWidget(new ui::Label(t("onboarding.eula.subtitle"), ui::subheadline(), ui::Tint::secondary, true));
    v->addLayout(titles);

    auto* frame = new AgreementView(16);
    m_eulaText = frame->text();
    m_eulaText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(28, 0, 28, 0);
    boxRow->addWidget(frame);
    v->addLayout(boxRow, 1);

    auto* check = new QHBoxLayout;
    check->setContentsMargins(28, 14, 28, 14);
    check->setSpacing(10);
    m_agreeBox = new ui::CheckBox;
    m_agreeBox->setObjectName(QStringLiteral("agreementCheckbox"));
    // Restores an earlier tick when the agreement page is rebuilt after returning from a later
    // step.
    m_agreeBox->setChecked(m_eulaAgreed);
    check->addWidget(m_agreeBox, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_agreeLabel = new ui::Label(t("onboarding.eula.agree"), ui::systemFont(12, QFont::Medium), ui::Tint::secondary, true);
    m_scrollHint = new ui::Label(t("onboarding.eula.scrollHint"), ui::caption(), ui::Tint::secondary, true);
    texts->addWidget(m_agreeLabel);
    texts->addWidget(m_scrollHint);
    check->addLayout(texts, 1);
    v->addLayout(check);

    connect(m_agreeBox, &QCheckBox::toggled, this, [this](bool on) {
        m_eulaAgreed = on;
        updateButtons();
    });
    QScrollBar* bar = m_eulaText->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { checkEulaBottom(); });
    // rangeChanged covers the text loading or the view resizing. If everything fits, the maximum
    // is 0 and the check passes without any scrolling.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { checkEulaBottom(); });
    updateAgreementPage();
    return page;
}

void OnboardingView::checkEulaBottom()
{
    // Once the end has been reached it stays reached. Hidden views and viewports under 20 px are
    // skipped, so a view that is not yet laid out, with range 0, is not taken as read.
    if (m_eulaScrolledToBottom || !m_eulaText || !m_eulaText->isVisible() || m_eulaText->viewport()->height() < 20)
        return;
    // The end of the text counts as seen once the view has been scrolled to it (or it all fits).
    const QScrollBar* bar = m_eulaText->verticalScrollBar();
    // Example: value 0 with maximum 0 counts as the end, and so does value 840 with maximum 840.
    if (bar->value() < bar->maximum())
        return;
    m_eulaScrolledToBottom = true;
    updateAgreementPage();
}

void OnboardingView::updateAgreementPage()
{
    if (!m_agreeBox)
        return;
    // Until the end has been reached, the checkbox is disabled, the label is dimmed and the scroll
    // hint is shown.
    m_agreeBox->setEnabled(m_eulaScrolledToBottom);
    m_agreeLabel->setTint(m_eulaScrolledToBottom ? ui::Tint::primary : ui::Tint::secondary);
    m_scrollHint->setVisible(!m_eulaScrolledToBottom);
}

QWidget* OnboardingView::accessibilityPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("accessibilityPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(28, 28, 28, 28);
    v->setSpacing(20);
    v->addLayout(pageHeader(QStringLiteral("accessibility"), 40, ui::Tint::accent, t("onboarding.ax.title"),
        ui::systemFont(15, QFont::DemiBold), t("onboarding.ax.subtitle"), 14));
    v->addWidget(new ui::Divider);

    m_axStatus = new ui::Box;
    m_axStatus->setObjectName(QStringLiteral("axStatus"));
    auto* sl = new QHBoxLayout(m_axStatus);
    sl->setContentsMargins(12, 12, 12, 12);
    sl->setSpacing(10);
    m_axStatusIcon = new ui::SymbolView(QString(), 20, ui::Tint::green);
    m_axStatusText = new ui::Label(QString(), ui::systemFont(13, QFont::Medium), ui::Tint::green, true);
    sl->addWidget(m_axStatusIcon, 0, Qt::AlignVCenter);
    sl->addWidget(m_axStatusText, 1);
    v->addWidget(m_axStatus);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(10);
    rows->addWidget(new FeatureRow(QStringLiteral("eye.fill"), ui::Tint::accent, t("onboarding.ax.whatItDoes.title"),
        t("onboarding.ax.whatItDoes.text")));
    rows->addWidget(new FeatureRow(QStringLiteral("lock.fill"), ui::Tint::secondary, t("onboarding.ax.whatItDoesNot.title"),
        t("onboarding.ax.whatItDoesNot.text")));
    v->addLayout(rows);

    m_axOpenBlock = new QWidget;
    m_axOpenBlock->setObjectName(QStringLiteral("axOpenSettings"));
    auto* ob = new QVBoxLayout(m_axOpenBlock);
    ob->setContentsMargins(0, 0, 0, 0);
    ob->setSpacing(8);
    auto* open = new ui::Button(t("onboarding.ax.openSettings"), ui::Button::Kind::prominent);
    open->setSymbol(QStringLiteral("gear"));
    connect(open, &QAbstractButton::clicked, this, [] { SystemSettings::open(SystemSettings::Pane::accessibility); });
    ob->addWidget(open, 0, Qt::AlignLeft);
    ob->addWidget(new ui::Label(t("onboarding.ax.openSettings.hint"), ui::caption(), ui::Tint::secondary, true));
    v->addWidget(m_axOpenBlock);

    auto* warning = new ui::Box;
    warning->setObjectName(QStringLiteral("axWarning"));
    warning->setRadius(6);
    auto* wl = new QVBoxLayout(warning);
    wl->setContentsMargins(10, 10, 10, 10);
    wl->addWidget(new ui::Label(t("onboarding.ax.noPermissionWarning"), ui::caption(), ui::Tint::secondary, true));
    m_axWarning = warning;
    v->addWidget(warning);
    v->addStretch();

    // Sets the initial granted or not-granted look from m_axGranted.
    updateAccessibilityPage();
    return page;
}

void OnboardingView::updateAccessibilityPage()
{
    // Null until the accessibility page is built.
    if (!m_axStatus)
        return;
    // Green when trusted and orange otherwise. The box, icon and text share this tint, and the
    // open-settings block and the warning show only without trust.
    const ui::Tint tint = m_axGranted ? ui::Tint::green : ui::Tint::orange;
    m_axStatus->setFill(ui::Box::Fill::tint, tint, 0.08);
    m_axStatus->setStroke(tint, 0.25);
    m_axStatusIcon->setSymbol(m_axGranted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle.fill"));
    m_axStatusIcon->setTint(tint);
    m_axStatusText->setText(m_axGranted ? t("onboarding.ax.granted") : t("onboarding.ax.notGranted"));
    m_axStatusText->setTint(tint);
    m_axOpenBlock->setVisible(!m_axGranted);
    m_axWarning->setVisible(!m_axGranted);
}

} // namespace bc
