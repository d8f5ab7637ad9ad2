// The Full Disk Access window's own detection, its check button, warning and skip.

#include "AppFakes.h"
#include "app/FullDiskAccessView.h"
#include "platform/Paths.h"
#include "support/fakes/FakeClock.h"
#include "ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace bc;

namespace {

class FullDiskAccessViewTest : public testing::Test {
protected:
    // Each view counts its enable and skip callbacks into the fixture and reads time from the fake
    // clock, so its polling moves forward only with clock.advance.
    std::unique_ptr<FullDiskAccessView> make()
    {
        return std::make_unique<FullDiskAccessView>([this] { ++enabled; }, [this] { ++skipped; }, clock);
    }
    FakeClock clock;
    int enabled = 0;
    int skipped = 0;
};

TEST_F(FullDiskAccessViewTest, ReadableAtAppearanceReportsOnceOnly)
{
    bctest::makeSystemDatabaseReadable();
    auto v = make();
    // The path the view checks is the same one the helper creates.
    EXPECT_EQ(v->fdaPath(), paths::usernotedDatabase());
    v->show();
    // Showing the view checks at once and reports the database that is already readable.
    EXPECT_EQ(enabled, 1);
    clock.advance(5000);
    v->checkButton()->click();
    // A later click on the check button does not report a second time.
    EXPECT_EQ(enabled, 1);
}

TEST_F(FullDiskAccessViewTest, NoticesTheGrantWithinFifteenSecondsThenOnlyByTheButton)
{
    {
        auto v = make();
        v->show();
        clock.advance(14000);
        // One poll per second of fake time: 14 s give 14 polls, all still without access.
        EXPECT_EQ(v->pollCount(), 14);
        bctest::makeSystemDatabaseReadable();
        clock.advance(1000);
        // The grant made before the fifteenth second is seen by the next poll, which also closes
        // the view.
        EXPECT_EQ(enabled, 1);
        EXPECT_TRUE(v->didAutoClose());
    }
    // Removes the database so that the second view starts without access.
    QFile::remove(paths::usernotedDatabase());
    {
        auto v = make();
        v->show();
        clock.advance(15000);
        // After 15 s the polls have run out, so a grant made later goes unnoticed until the button
        // is pressed.
        EXPECT_EQ(v->pollCount(), FullDiskAccessView::maxPolls);
        bctest::makeSystemDatabaseReadable();
        clock.advance(10000);
        EXPECT_EQ(enabled, 1) << "the automatic checks have ended";
        v->checkButton()->click();
        EXPECT_EQ(enabled, 2);
    }
}

TEST_F(FullDiskAccessViewTest, CheckShowsTheWarningAndOpeningSettingsHidesIt)
{
    auto settings = bctest::installSystemSettings();
    auto v = make();
    v->show();
    EXPECT_FALSE(v->warningBox()->isVisible());
    v->checkButton()->click();
    // A check that finds no access sets the warning flag and shows the box, and reports nothing.
    EXPECT_TRUE(v->showNotActiveWarning());
    EXPECT_TRUE(v->warningBox()->isVisible());
    EXPECT_EQ(enabled, 0);
    v->openSettingsButton()->click();
    EXPECT_FALSE(v->showNotActiveWarning());
    EXPECT_FALSE(v->warningBox()->isVisible());
    // Opening settings records one request, for the Full Disk Access pane, in the fake.
    ASSERT_EQ(settings->panes.size(), 1);
    EXPECT_EQ(settings->panes[0], SystemSettings::Pane::fullDiskAccess);
    v->skipButton()->click();
    v->skipButton()->click();
    // Skip reports on each click: two clicks give two.
    EXPECT_EQ(skipped, 2);
}

} // namespace
