// The General tab: the appearance (applied a turn later, to every open window), launch at login
// (the switch shows what the system made of each change), the excluded-apps entry and its count.

#include "PreferencesHarness.h"

#include "platform/Appearance.h"
#include "preferences/ExcludedAppsView.h"
#include "preferences/GeneralTab.h"
#include "preferences/NoteLabel.h"
#include "ui/SegmentedControl.h"
#include "ui/Switch.h"
#include "ui/Ui.h"

using namespace bc;
using namespace bctest;

namespace {

// Adds a helper that clicks a picker segment by its drawn rect.
class GeneralTabTest : public PreferencesTest {
protected:
    void TearDown() override
    {
        // The appearance is global to the process; it is reset before the base teardown so that
        // the next test starts in the system appearance.
        Appearance::apply(QStringLiteral("auto"));
        PreferencesTest::TearDown();
    }
    void clickSegment(ui::SegmentedControl* picker, int index) { click(picker, picker->segmentRect(index).center()); }
};

} // namespace

TEST_F(GeneralTabTest, AppearanceIsStoredAtOnceAndAppliedToEveryWindowATurnLater)
{
    // Both the applied mode and the stored mode are light, so the window and the labels are built
    // light; segment 1 is light, 0 auto and 2 dark.
    Appearance::apply(QStringLiteral("light"));
    PreferencesStore::shared().setAppearanceMode(QStringLiteral("light"));
    PreferencesView& view = open();
    GeneralTab* tab = view.generalTab();
    EXPECT_EQ(tab->appearancePicker()->currentIndex(), 1);
    // Another window that is open, built in the light appearance.
    makeDelegate().showPrivacyNotice();
    QWidget* notice = delegate->window(AppDelegate::WindowField::privacyNotice);
    ui::Label* caption = nullptr;
    // The caption is found by its localized text, so its colour can be compared before and after
    // the switch.
    for (ui::Label* l : tab->findChildren<ui::Label*>())
        if (l->text() == L10n::text("prefs.general.launchAtLogin.caption"))
            caption = l;
    ASSERT_NE(caption, nullptr);
    const QColor lightCaption = caption->palette().color(QPalette::WindowText);

    // The mouse is used directly instead of click(), which would call settle() and apply the
    // change before the check just below.
    QTest::mouseMove(tab->appearancePicker(), tab->appearancePicker()->segmentRect(2).center());
    QTest::mouseClick(tab->appearancePicker(), Qt::LeftButton, Qt::NoModifier, tab->appearancePicker()->segmentRect(2).center());
    EXPECT_EQ(PreferencesStore::shared().appearanceMode(), "dark");
    EXPECT_EQ(UserDefaults::standard().string("appearanceMode"), QStringLiteral("dark"));
    EXPECT_EQ(tab->appearancePicker()->currentIndex(), 2);
    // The store and the file change at once, while the appearance itself stays light until the
    // event loop turns.
    EXPECT_EQ(Appearance::current(), Appearance::Mode::light) << "applied one turn of the event loop later";
    settle();
    EXPECT_EQ(Appearance::current(), Appearance::Mode::dark);
    EXPECT_TRUE(Appearance::isDark());
    EXPECT_NE(caption->palette().color(QPalette::WindowText), lightCaption) << "labels inside the window follow";
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), ui::color(ui::Tint::secondary));
    // A window opened separately from the preferences also gets the dark palette.
    EXPECT_EQ(notice->palette().color(QPalette::Window), Appearance::darkPalette().color(QPalette::Window));

    clickSegment(tab->appearancePicker(), 0);
    settle();
    EXPECT_EQ(PreferencesStore::shared().appearanceMode(), "auto");
    // The stored value auto maps to Mode::system.
    EXPECT_EQ(Appearance::current(), Appearance::Mode::system);
}

TEST_F(GeneralTabTest, UnknownAppearanceSelectsNoSegmentAndIsNotRewritten)
{
    // A value none of the segments stands for is written straight into the defaults.
    UserDefaults::standard().setString("appearanceMode", "purple");
    const QByteArray before = fileBytes(defaultsPath());
    PreferencesView& view = open();
    EXPECT_EQ(view.generalTab()->appearancePicker()->currentIndex(), -1);
    for (PrefTab tab : allPrefTabs())
        selectTab(view, tab);
    // Going through every tab must not rewrite the file; its bytes stay identical.
    EXPECT_EQ(fileBytes(defaultsPath()), before);
    EXPECT_EQ(PreferencesStore::shared().appearanceMode(), "purple");
}

TEST_F(GeneralTabTest, LaunchAtLoginShowsTheRealStatusAfterEachChange)
{
    // With approval still pending, the switch reads off and the orange warning shows.
    agent.service->setStatus(LoginItemService::Status::requiresApproval);
    PreferencesView& view = open();
    GeneralTab* tab = view.generalTab();
    EXPECT_FALSE(tab->launchAtLoginSwitch()->isChecked());
    EXPECT_TRUE(tab->launchAtLoginWarning()->isVisible());
    EXPECT_EQ(tab->launchAtLoginWarning()->symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(tab->launchAtLoginWarning()->tint(), ui::Tint::orange);

    click(tab->launchAtLoginSwitch());
    // The switch shows the status read back after register(), not the click itself.
    EXPECT_EQ(agent.service->registerCalls(), 1);
    EXPECT_TRUE(tab->launchAtLoginSwitch()->isChecked());
    EXPECT_FALSE(tab->launchAtLoginWarning()->isVisible());
    EXPECT_EQ(agent.lines->last(), "[LaunchAgent] Registered with SMAppService");

    click(tab->launchAtLoginSwitch());
    EXPECT_EQ(agent.service->unregisterCalls(), 1);
    EXPECT_FALSE(tab->launchAtLoginSwitch()->isChecked());
    // Once unregistered, the status is no longer enabled, so the warning returns.
    EXPECT_TRUE(tab->launchAtLoginWarning()->isVisible());

    // A refused registration leaves the switch off, as the system has it.
    agent.service->failNextRegister("not allowed");
    click(tab->launchAtLoginSwitch());
    EXPECT_EQ(agent.service->registerCalls(), 2);
    // The failed register() leaves the status unchanged, so the switch stays off and the error is
    // logged.
    EXPECT_FALSE(tab->launchAtLoginSwitch()->isChecked());
    EXPECT_TRUE(tab->launchAtLoginWarning()->isVisible());
    EXPECT_TRUE(agent.lines->last().startsWith("[LaunchAgent] register() failed: "));

    // Changed elsewhere (the tray menu): the tab shows it when it comes into view again.
    agent.service->setStatus(LoginItemService::Status::enabled);
    selectTab(view, PrefTab::storage);
    // The status changes behind the tab's back; showing the tab again reads it anew.
    selectTab(view, PrefTab::general);
    EXPECT_TRUE(tab->launchAtLoginSwitch()->isChecked());
    EXPECT_FALSE(tab->launchAtLoginWarning()->isVisible());
}

TEST_F(GeneralTabTest, ExcludedCountFollowsTheSetAndManageOpensTheSheet)
{
    PreferencesView& view = open();
    GeneralTab* tab = view.generalTab();
    // With an empty set, the count is hidden.
    EXPECT_FALSE(tab->excludedCount()->isVisible());
    PreferencesStore::shared().setExcludedBundleIds({ "a", "b", "c" });
    EXPECT_TRUE(tab->excludedCount()->isVisible());
    EXPECT_EQ(tab->excludedCount()->text(), L10n::format("prefs.general.excludedApps.count", qint64(3)));
    EXPECT_EQ(tab->excludedCount()->symbol(), "eye.slash");
    PreferencesStore::shared().setExcludedBundleIds({ "a" });
    // The literal English text checks the singular form of the count.
    EXPECT_EQ(tab->excludedCount()->text(), "1 app excluded");

    click(tab->manageButton());
    EXPECT_TRUE(view.showExcludedAppsSheet());
    ExcludedAppsView* sheet = view.excludedAppsSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isModal());
    // The sheet is a modal child of the preferences window.
    EXPECT_EQ(sheet->parentWidget(), &view);
}
