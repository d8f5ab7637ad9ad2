// The onboarding's steps and pages, its buttons, the agreement gate and the Accessibility check.

#include "AppFakes.h"
#include "app/OnboardingView.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "store/PreferencesStore.h"
#include "support/TestUtil.h"
#include "support/fakes/FakeClock.h"
#include "ui/Ui.h"

#include <QCheckBox>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// The localised text for a key, to compare against button labels.
QString text(const char* key) { return L10n::text(QString::fromLatin1(key)); }

class OnboardingViewTest : public testing::Test {
protected:
    // Accessibility starts trusted and settings requests are recorded by the fake; the tests
    // change ax->trusted to act out a grant or a revocation.
    void SetUp() override
    {
        ax = bctest::installAccessibility(true);
        settings = bctest::installSystemSettings();
    }

    // Builds a view at a fixed size and shows it, so visibility checks and the agreement's scroll
    // range mean something; each completion adds one to completions.
    std::unique_ptr<OnboardingView> make(bool modal, qint64 start)
    {
        auto v = std::make_unique<OnboardingView>(modal, start, [this] { ++completions; }, clock);
        v->resize(580, 640);
        v->show();
        return v;
    }

    FakeClock clock;
    bctest::FakeAccessibility* ax = nullptr;
    FakeSystemSettings* settings = nullptr;
    int completions = 0;
};

TEST_F(OnboardingViewTest, StartStepsMapToPages)
{
    struct Case {
        bool modal;
        qint64 start;
        qint64 step;
        qint64 page;
        bool back;
    };
    // Modal runs have four steps, mapped one to one onto pages 0 to 3; non-modal reruns have three
    // steps and skip the agreement page, so step 1 opens page 2 and step 2 page 3. A start outside
    // the run's steps, such as -1, 4, or 3 for a rerun, falls back to step 0, and in these cases
    // back shows only on pages 2 and 3.
    const Case cases[] = {
        { true, 0, 0, 0, false },
        { true, 1, 1, 1, false }, // no way back from the agreement
        { true, 3, 3, 3, true },
        { true, -1, 0, 0, false },
        { true, 4, 0, 0, false },
        { false, 0, 0, 0, false },
        { false, 1, 1, 2, true },
        { false, 2, 2, 3, true },
        { false, 3, 0, 0, false },
        { false, -2, 0, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.modal ? "modal " : "non-modal ") << c.start);
        auto v = make(c.modal, c.start);
        EXPECT_EQ(v->currentStep(), c.step);
        EXPECT_EQ(v->currentPage(), c.page);
        EXPECT_EQ(v->backButton()->isVisible(), c.back);
    }
}

TEST_F(OnboardingViewTest, MainButtonFollowsThePageAndForm)
{
    auto modal = make(true, 3);
    // On the last modal page the label is start.
    EXPECT_EQ(modal->mainButton()->text(), text("onboarding.btn.start"));
    modal->mainButton()->click();
    modal->mainButton()->click();
    // Each click on the last page reports completion again, and the step stays at 3.
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(modal->currentStep(), 3);

    auto rerun = make(false, 0);
    EXPECT_EQ(rerun->mainButton()->text(), text("onboarding.btn.continue"));
    rerun->mainButton()->click();
    // A rerun goes from page 0 straight to page 2, past the agreement.
    EXPECT_EQ(rerun->currentPage(), 2);
    EXPECT_EQ(rerun->mainButton()->text(), text("onboarding.btn.continue"));
    EXPECT_EQ(rerun->mainButton()->kind(), ui::Button::Kind::prominent);
    rerun->backButton()->click();
    // Back from page 2 returns to page 0, again passing over the agreement.
    EXPECT_EQ(rerun->currentPage(), 0);
    rerun->mainButton()->click();
    rerun->mainButton()->click();
    EXPECT_EQ(rerun->currentPage(), 3);
    // On the last rerun page the label is done.
    EXPECT_EQ(rerun->mainButton()->text(), text("onboarding.btn.done"));
    rerun->mainButton()->click();
    // Two completions from the modal view plus this one.
    EXPECT_EQ(completions, 3);
}

TEST_F(OnboardingViewTest, AgreementGate)
{
    auto v = make(true, 0);
    v->mainButton()->click();
    ASSERT_EQ(v->currentPage(), 1);
    EXPECT_FALSE(v->backButton()->isVisible());
    QCheckBox* box = v->agreementCheckbox();
    ASSERT_NE(box, nullptr);
    QScrollBar* bar = v->agreementScrollBar();
    // Waits for layout to give the agreement text a scroll range; until then the bar has nothing
    // to scroll.
    ASSERT_TRUE(bctest::waitUntil([&] { return bar->maximum() > 0; }));

    // Before the end of the text: checkbox disabled, hint shown, agree disabled (Return too).
    EXPECT_FALSE(v->eulaScrolledToBottom());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(v->scrollHint()->isVisible());
    EXPECT_FALSE(v->mainButton()->isEnabled());
    EXPECT_EQ(v->mainButton()->text(), text("onboarding.btn.agreeAndContinue"));
    // Halfway down is not the end, so the checkbox stays disabled.
    bar->setValue(bar->maximum() / 2);
    EXPECT_FALSE(box->isEnabled());

    // Reaching the scroll bar's maximum counts as the end of the text.
    bar->setValue(bar->maximum());
    EXPECT_TRUE(v->eulaScrolledToBottom());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(v->scrollHint()->isVisible());
    // Once enabled, the checkbox does not turn off again, even when scrolled back to the top.
    bar->setValue(0);
    EXPECT_TRUE(box->isEnabled()) << "it stays enabled for the life of the view";

    // The main button follows the tick both ways.
    box->setChecked(true);
    EXPECT_TRUE(v->mainButton()->isEnabled());
    box->setChecked(false);
    EXPECT_FALSE(v->mainButton()->isEnabled());
    box->setChecked(true);

    EXPECT_FALSE(PreferencesStore::shared().hasAcceptedEULA());
    // Agreeing saves the acceptance in the preferences and in the standard defaults under
    // hasAcceptedEULA, then moves to page 2.
    v->mainButton()->click();
    EXPECT_TRUE(PreferencesStore::shared().hasAcceptedEULA());
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("hasAcceptedEULA")));
    EXPECT_EQ(v->currentPage(), 2);

    // Back to the agreement: the tick and the enabled checkbox remain.
    v->backButton()->click();
    ASSERT_EQ(v->currentPage(), 1);
    EXPECT_TRUE(v->agreementCheckbox()->isEnabled());
    EXPECT_TRUE(v->agreementCheckbox()->isChecked());
    EXPECT_TRUE(v->mainButton()->isEnabled());
}

TEST_F(OnboardingViewTest, AccessibilityPageFollowsThePermissionEverySecond)
{
    // Starts untrusted, on a rerun at step 1, which is the Accessibility page.
    ax->trusted = false;
    auto v = make(false, 1);
    ASSERT_EQ(v->currentPage(), 2);
    EXPECT_FALSE(v->axGranted());
    // Without the permission, the main button offers to continue without it, in the bordered
    // style.
    EXPECT_EQ(v->mainButton()->text(), text("onboarding.btn.continueWithout"));
    EXPECT_EQ(v->mainButton()->kind(), ui::Button::Kind::bordered);
    QWidget* open = v->findChild<QWidget*>(QStringLiteral("axOpenSettings"));
    QWidget* warning = v->findChild<QWidget*>(QStringLiteral("axWarning"));
    ASSERT_TRUE(open && warning);
    EXPECT_TRUE(open->isVisible());
    EXPECT_TRUE(warning->isVisible());
    auto* openButton = open->findChild<ui::Button*>();
    ASSERT_NE(openButton, nullptr);
    // The settings button asks the fake to open the Accessibility pane.
    openButton->click();
    ASSERT_EQ(settings->panes.size(), 1);
    EXPECT_EQ(settings->panes[0], SystemSettings::Pane::accessibility);

    ax->trusted = true;
    // The permission is read once per second of fake time: at 999 ms the grant is not seen yet, at
    // 1000 ms it is.
    clock.advance(999);
    EXPECT_FALSE(v->axGranted());
    clock.advance(1);
    EXPECT_TRUE(v->axGranted());
    EXPECT_EQ(v->mainButton()->text(), text("onboarding.btn.continue"));
    EXPECT_EQ(v->mainButton()->kind(), ui::Button::Kind::prominent);
    EXPECT_FALSE(open->isVisible());
    EXPECT_FALSE(warning->isVisible());

    ax->trusted = false;
    // A revocation is likewise noticed at the next second.
    clock.advance(1000);
    EXPECT_FALSE(v->axGranted());
    EXPECT_TRUE(open->isVisible());

    // Other pages leave the state alone.
    v->mainButton()->click();
    // From page 3 the permission is no longer polled, so axGranted keeps its last value.
    ASSERT_EQ(v->currentPage(), 3);
    ax->trusted = true;
    clock.advance(3000);
    EXPECT_FALSE(v->axGranted());
}

TEST_F(OnboardingViewTest, ProgressDotsCountTheSteps)
{
    auto modal = make(true, 0);
    auto rerun = make(false, 1);
    // Each view has one progress-dots widget, whose current index is the step.
    auto* modalDots = modal->findChild<ProgressDots*>();
    auto* rerunDots = rerun->findChild<ProgressDots*>();
    ASSERT_TRUE(modalDots && rerunDots);
    EXPECT_EQ(modalDots->current(), 0);
    EXPECT_EQ(rerunDots->current(), 1);
    // The last step is 3 for modal runs and 2 for reruns, one fewer because the agreement is
    // skipped.
    EXPECT_EQ(modal->lastStep(), 3);
    EXPECT_EQ(rerun->lastStep(), 2);
}

} // namespace
