// The phone walkthrough: its 1.8 s timer, play and pause, back and forward, the counter, the
// wrap from the last step to the first, and that no timer outlives the page on screen.

#include "HelpTestUtil.h"

#include "help/IPhoneCoverageSection.h"
#include "help/WalkthroughStepRow.h"
#include "platform/L10n.h"
#include "support/TestUtil.h"
#include "support/fakes/FakeClock.h"
#include "ui/Ui.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// Opens the window on howItWorks and then switches to iphone, so the walkthrough page is built by
// a change of section; the clock inherited from ShownHelpView drives its timer.
struct Walkthrough : bctest::ShownHelpView {
    Walkthrough() : ShownHelpView(HelpSection::howItWorks)
    {
        view.setSelectedSection(HelpSection::iphone);
        bctest::settle();
    }
    // Null when the page shown is another section, so each test ASSERTs it before use.
    IPhoneCoverageSection* page() const { return qobject_cast<IPhoneCoverageSection*>(view.page()); }
    QString counter() const { return page()->counter()->text(); }
    // Returns the index of the one row marked current, or -1 if none; a second current row is
    // recorded as a failure and the last one found is returned.
    int currentRow() const
    {
        int current = -1;
        for (const WalkthroughStepRow* row : page()->stepRows())
            if (row->isCurrent()) {
                EXPECT_EQ(current, -1) << "two current steps";
                current = row->index();
            }
        return current;
    }
};

} // namespace

TEST(Walkthrough, PlaysEveryStepAndWrapsToTheFirst)
{
    Walkthrough w;
    IPhoneCoverageSection* p = w.page();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isRunning());
    EXPECT_EQ(p->animStep(), 0);
    EXPECT_EQ(w.currentRow(), 0);
    // The counter is one-based while animStep counts from 0: step 0 reads "Step 1 of 5".
    EXPECT_EQ(w.counter(), QStringLiteral("Step 1 of 5"));
    EXPECT_FALSE(p->backButton()->isEnabled());
    EXPECT_EQ(p->playButton()->text(), L10n::text(QStringLiteral("Pause")));
    EXPECT_EQ(p->playButton()->symbol(), QStringLiteral("pause.fill"));
    // While playing, the button offers Pause with pause.fill on orange; paused, it shows Play with
    // play.fill on the accent tint.
    EXPECT_EQ(p->playButton()->fillTint(), ui::Tint::orange);

    // Each step is checked on both sides of its boundary: one millisecond short of intervalMs the
    // step has not moved, the next millisecond moves it, for steps 1 through 4.
    for (int step = 1; step <= 4; ++step) {
        w.clock.advance(IPhoneCoverageSection::intervalMs - 1);
        EXPECT_EQ(p->animStep(), step - 1);
        w.clock.advance(1);
        EXPECT_EQ(p->animStep(), step);
        EXPECT_EQ(w.currentRow(), step);
        EXPECT_EQ(w.counter(), QStringLiteral("Step %1 of 5").arg(step + 1));
    }
    // Forward is disabled on the last step even while the walkthrough plays.
    EXPECT_FALSE(p->forwardButton()->isEnabled());
    // One more interval wraps step 4 to 0 instead of stopping the timer.
    w.clock.advance(IPhoneCoverageSection::intervalMs);
    EXPECT_EQ(p->animStep(), 0) << "after the last step the walkthrough starts again";
    EXPECT_TRUE(p->isRunning());
    // A whole cycle takes 9 s.
    w.clock.advance(5 * IPhoneCoverageSection::intervalMs);
    EXPECT_EQ(p->animStep(), 0);
    // pending counts the timers scheduled on the fake clock; each step must replace its timer
    // rather than add one.
    EXPECT_EQ(w.clock.pending(), 1) << "one timer at a time";
}

// The interval as the user sees it, in milliseconds of the clock: 1.8 s per step.
TEST(Walkthrough, EachStepLastsOnePointEightSeconds)
{
    Walkthrough w;
    IPhoneCoverageSection* p = w.page();
    ASSERT_NE(p, nullptr);
    struct Case {
        int advanceMs;
        int step;
    };
    // From the page's appearance: 1799 ms still the first step, 1800 the second, 3600 the third.
    const Case cases[] = { { 1799, 0 }, { 1, 1 }, { 1799, 1 }, { 1, 2 } };
    for (const Case& c : cases) {
        w.clock.advance(c.advanceMs);
        EXPECT_EQ(p->animStep(), c.step) << "after " << c.advanceMs << " ms more";
    }
}

TEST(Walkthrough, StepButtonsPauseAndPlayResumesFromTheStepShown)
{
    Walkthrough w;
    IPhoneCoverageSection* p = w.page();
    ASSERT_NE(p, nullptr);

    // A step button moves one step and pauses: no timer is left pending, so ten intervals later
    // the step has not moved.
    bctest::click(p->forwardButton());
    EXPECT_EQ(p->animStep(), 1);
    EXPECT_FALSE(p->isRunning());
    EXPECT_EQ(w.clock.pending(), 0);
    EXPECT_EQ(p->playButton()->text(), L10n::text(QStringLiteral("Play")));
    EXPECT_EQ(p->playButton()->symbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(p->playButton()->fillTint(), ui::Tint::accent);
    w.clock.advance(10 * IPhoneCoverageSection::intervalMs);
    EXPECT_EQ(p->animStep(), 1) << "paused: the highlight stays";

    // Six more clicks from step 1 would reach 7 without the limit; they stop at 4.
    for (int i = 0; i < 6; ++i)
        bctest::click(p->forwardButton());
    EXPECT_EQ(p->animStep(), 4) << "forward stops at the last step";
    EXPECT_FALSE(p->forwardButton()->isEnabled());
    bctest::click(p->backButton());
    EXPECT_EQ(p->animStep(), 3);
    EXPECT_EQ(w.counter(), QStringLiteral("Step 4 of 5"));

    // Play resumes from the step shown with a full interval before the next step.
    bctest::click(p->playButton());
    EXPECT_TRUE(p->isRunning());
    EXPECT_EQ(p->animStep(), 3);
    w.clock.advance(IPhoneCoverageSection::intervalMs - 1);
    EXPECT_EQ(p->animStep(), 3);
    w.clock.advance(1);
    EXPECT_EQ(p->animStep(), 4);

    bctest::click(p->playButton());
    EXPECT_FALSE(p->isRunning());
    EXPECT_EQ(p->animStep(), 4);
    // previous is called directly rather than through the button and still stops at 0.
    for (int i = 0; i < 6; ++i)
        p->previous();
    EXPECT_EQ(p->animStep(), 0) << "back stops at the first step";
    EXPECT_FALSE(p->backButton()->isEnabled());
}

TEST(Walkthrough, OnlyTheCurrentStepIsHighlightedAndFourConnectorsJoinFiveRows)
{
    Walkthrough w;
    IPhoneCoverageSection* p = w.page();
    ASSERT_NE(p, nullptr);
    const QList<WalkthroughStepRow*> rows = p->stepRows();
    ASSERT_EQ(rows.size(), 5);
    // Screen names are fixed literals, while each label comes from the key help.iphone.step.1 to
    // .5.
    const QStringList screens = { "Settings", "Notifications", "Allow Notifications From iPhone", "Toggle ON", "Done" };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i]->screen(), screens[i]);
        EXPECT_EQ(rows[i]->label(), L10n::text(QStringLiteral("help.iphone.step.%1").arg(i + 1)));
    }
    QWidget* card = rows[0]->parentWidget();
    // Rows and connectors alternate in the card's layout: five rows and four connectors make 9
    // items.
    EXPECT_EQ(card->layout()->count(), 9) << "five rows and four connectors";
    p->next();
    p->next();
    // The highlight fades in over 0.3 s.
    EXPECT_TRUE(bctest::waitUntil([&] { return rows[2]->emphasis() == 1.0 && rows[0]->emphasis() == 0.0; }, 2000));
    for (const WalkthroughStepRow* row : rows)
        EXPECT_EQ(row->isCurrent(), row->index() == 2);
}

TEST(Walkthrough, LeavingTheSectionOrClosingTheWindowLeavesNoTimer)
{
    Walkthrough w;
    QPointer<IPhoneCoverageSection> p = w.page();
    ASSERT_TRUE(p);
    // Two intervals put the page at step 2 with one timer pending.
    w.clock.advance(2 * IPhoneCoverageSection::intervalMs);
    ASSERT_EQ(p->animStep(), 2);
    ASSERT_EQ(w.clock.pending(), 1);

    // Switching section destroys the page, and its pending timer goes with it.
    w.view.setSelectedSection(HelpSection::tips);
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(w.clock.pending(), 0);

    // Coming back builds a new page that starts at the first step, playing.
    w.view.setSelectedSection(HelpSection::iphone);
    bctest::settle();
    ASSERT_NE(w.page(), nullptr);
    EXPECT_EQ(w.page()->animStep(), 0);
    EXPECT_TRUE(w.page()->isRunning());

    // Closing the window stops it at once; the deleted window leaves nothing behind.
    FakeClock clock;
    // A separate window with a clock of its own, so pending counts only this window's timer; with
    // WA_DeleteOnClose, close schedules its deletion.
    QPointer<HelpView> window = new HelpView(HelpSection::iphone, clock);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    bctest::settle();
    ASSERT_EQ(clock.pending(), 1);
    window->close();
    // Closing alone must cancel the timer, before the deferred delete runs.
    EXPECT_EQ(clock.pending(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The clock is advanced after the window is gone, with no timer left to fire into the deleted
    // page.
    clock.advance(10 * IPhoneCoverageSection::intervalMs);
}

TEST(Walkthrough, HidingAndShowingThePageStopsAndRestartsIt)
{
    Walkthrough w;
    IPhoneCoverageSection* p = w.page();
    ASSERT_NE(p, nullptr);
    // One interval puts the page at step 1.
    w.clock.advance(IPhoneCoverageSection::intervalMs);
    // Hiding must stop the timer and leave none pending; showing again must resume playing from
    // the step shown, not from step 0.
    w.view.hide();
    EXPECT_FALSE(p->isRunning());
    EXPECT_EQ(w.clock.pending(), 0);
    w.view.show();
    bctest::settle();
    EXPECT_TRUE(p->isRunning());
    EXPECT_EQ(p->animStep(), 1) << "playing again from the step shown";
}
