// The excluded-apps sheet over a real archive: the list, the confirmation and its three answers,
// including again, and names from outside shown as plain text.

#include "PreferencesHarness.h"

#include "preferences/AppExclusionRow.h"
#include "preferences/ExcludedAppsModel.h"
#include "preferences/ExcludedAppsView.h"
#include "preferences/GeneralTab.h"
#include "preferences/NoteLabel.h"
#include "store/StoreTestUtil.h"
#include "ui/OutsideText.h"
#include "ui/Ui.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>

using namespace bc;
using namespace bctest;

namespace {

// Rows straight into the archive file, with names as the capture layers may store them.
void seed(const char* sql) { storetest::Raw(CofraStore::shared().dbPath()).exec(sql); }

// Runs a query against the archive file directly rather than through the store, so a test sees
// exactly which notification rows an exclude-and-delete left on disk.
QStringList column(const char* sql) { return storetest::Raw(CofraStore::shared().dbPath()).column(sql); }

// Adds to the preferences harness the steps the sheet tests share: open the sheet, find a row,
// work its switch, check the confirmation and read back the stored exclusion set.
class ExcludedAppsTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        // seed() writes raw SQL into dbPath(), so the store has to be created first; otherwise the
        // INSERTs in the tests would have no table to go into.
        CofraStore::shared(); // the archive file and its table
    }
    // Opens the window and, from the General tab's button, the sheet; waits for its list.
    ExcludedAppsView* openSheet()
    {
        PreferencesView& v = open();
        view = &v;
        click(v.generalTab()->manageButton());
        ExcludedAppsView* sheet = v.excludedAppsSheet();
        // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
        // returning void; the callers check the pointer themselves.
        EXPECT_NE(sheet, nullptr);
        if (sheet)
            waitUntil([&] { return sheet->loadCount() > 0; });
        return sheet;
    }
    // Matches on both bundle id and name, because one bundle id can appear under several names
    // (com.alpha as Alpha and Alpha Mail) and one name under several ids; -1 means no such row,
    // which some tests expect on purpose.
    int rowOf(ExcludedAppsView* sheet, const QString& bundleId, const QString& name)
    {
        const auto& apps = sheet->apps();
        for (int i = 0; i < apps.size(); ++i)
            if (apps[i].bundleId == bundleId && apps[i].appName == name)
                return i;
        return -1;
    }
    void clickSwitch(ExcludedAppsView* sheet, int row)
    {
        // A -1 from rowOf() stops here; being fatal inside a helper, it returns from the helper
        // only, and the test goes on with the failure recorded.
        ASSERT_GE(row, 0);
        // The row is scrolled into view and layout is allowed to settle before its rect is read,
        // so the click lands on the switch as drawn and passes through the list's own mouse
        // handling.
        sheet->listView()->scrollTo(sheet->model()->index(row));
        settle();
        click(sheet->listView()->viewport(), AppExclusionRow::switchRect(sheet->rowRect(row)).center());
    }
    // The confirmation that waits, with its title, message and buttons checked.
    void expectConfirmation(const QString& shownName)
    {
        // Exactly one alert must be waiting; the checks then read the most recently shown one.
        ASSERT_EQ(alerts->pending(), 1);
        const Alert& a = alerts->shown.last().alert;
        // The expected title and message are built the way the sheet must build them: the name
        // passed through outsideText as a single line, limited to 120.
        EXPECT_EQ(a.title, L10n::format("excludedApps.confirm.title", ui::outsideText(shownName, ui::Lines::single, 120)));
        EXPECT_EQ(a.message, L10n::format("excludedApps.confirm.message", ui::outsideText(shownName, ui::Lines::single, 120)));
        // The tests answer by index in this order: 0 exclude only, 1 exclude and delete
        // (destructive), 2 cancel.
        ASSERT_EQ(a.buttons.size(), 3);
        EXPECT_EQ(a.buttons[0].text, L10n::text("excludedApps.confirm.excludeOnly"));
        EXPECT_EQ(a.buttons[1].text, L10n::text("excludedApps.confirm.excludeAndDelete"));
        EXPECT_EQ(a.buttons[1].role, AlertButton::Role::destructive);
        EXPECT_EQ(a.buttons[2].text, L10n::text("action.cancel"));
        EXPECT_EQ(a.buttons[2].role, AlertButton::Role::cancel);
    }
    // Reads excludedBundleIds from the settings file rather than from memory, so it checks what
    // was actually written; sorting makes the order of writes irrelevant, and a missing key reads
    // as an empty list.
    QStringList storedExclusions()
    {
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(fileBytes(defaultsPath())).object().value("excludedBundleIds").toArray())
            out << v.toString();
        out.sort();
        return out;
    }

    // Set by openSheet(); a test that opens the window itself sets it too, so the window-level
    // checks can reach it.
    PreferencesView* view = nullptr;
};

} // namespace

TEST_F(ExcludedAppsTest, EmptyArchiveShowsTheEmptyStateAndTheFooterStillCounts)
{
    ExcludedAppsView* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet has a fixed size.
    EXPECT_EQ(sheet->size(), QSize(460, 400));
    EXPECT_TRUE(sheet->emptyState()->isVisible());
    EXPECT_FALSE(sheet->listView()->isVisible());
    EXPECT_FALSE(sheet->footerCount()->isVisible()) << "an empty set shows only the Done button";
    // With the footer count hidden, Done still sits in the right half of the sheet.
    EXPECT_GT(sheet->doneButton()->geometry().left(), sheet->width() / 2);

    // com.gone.app is not in the archive, yet it is counted: the footer counts the stored set, not
    // the listed apps, and the open sheet updates without being reopened.
    PreferencesStore::shared().setExcludedBundleIds({ "com.gone.app", "com.other" });
    EXPECT_TRUE(sheet->footerCount()->isVisible());
    EXPECT_EQ(sheet->footerCount()->text(), L10n::format("excludedApps.footer.count", qint64(2)));

    // Return presses Done and closes the sheet; the window knows it is gone.
    sheet->activateWindow();
    // Return presses Done as the default button; both the window's flag and its pointer to the
    // sheet must clear.
    QTest::keyClick(sheet, Qt::Key_Return);
    settle();
    EXPECT_FALSE(view->showExcludedAppsSheet());
    EXPECT_TRUE(!view->excludedAppsSheet());
}

TEST_F(ExcludedAppsTest, ListComesFromTheArchiveOffTheMainThreadInTheStoresOrder)
{
    // Eight rows give five entries: the repeated (com.alpha, Alpha) row becomes one, and the rows
    // with an empty or NULL bundle id are left out.
    seed("INSERT INTO notifications (bundle_id, app_name, title, timestamp) VALUES"
         " ('com.zed', 'zed', 't', 1), ('com.alpha', 'Alpha', 't', 2), ('com.beta', 'beta', 't', 3),"
         " ('com.alpha', 'Alpha Mail', 't', 4), ('com.nameless', '', 't', 5), ('', 'NoId', 't', 6),"
         " (NULL, 'NullId', 't', 7), ('com.alpha', 'Alpha', 't', 8)");
    PreferencesView& v = open();
    view = &v;
    QWidget* manage = v.generalTab()->manageButton();
    // The mouse is used directly instead of click(), which would call settle() and could let the
    // background load finish before the empty start is checked.
    QTest::mouseMove(manage);
    QTest::mouseClick(manage, Qt::LeftButton);
    ExcludedAppsView* sheet = v.excludedAppsSheet();
    ASSERT_NE(sheet, nullptr);
    // Each presentation starts empty; the list arrives from the background reading.
    EXPECT_EQ(sheet->loadCount(), 0);
    EXPECT_TRUE(sheet->apps().isEmpty());
    EXPECT_TRUE(sheet->emptyState()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !sheet->apps().isEmpty(); }));
    // The sheet shows distinctApps() unchanged, in its order; it does not sort the list again.
    EXPECT_EQ(sheet->apps(), CofraStore::shared().distinctApps());
    QStringList shown;
    for (int i = 0; i < sheet->model()->rowCount(); ++i)
        shown << sheet->model()->index(i).data().toString();
    EXPECT_EQ(shown, (QStringList { "com.nameless", "Alpha", "Alpha Mail", "beta", "zed" }));
    EXPECT_TRUE(sheet->listView()->isVisible());
    EXPECT_EQ(sheet->model()->index(0).data(ExcludedAppsModel::BundleIdRole).toString(), "com.nameless")
        << "an app without a name shows its bundle id on both lines";
}

TEST_F(ExcludedAppsTest, CancelExcludeOnlyAndIncludeAgain)
{
    seed("INSERT INTO notifications (bundle_id, app_name, title, timestamp) VALUES"
         " ('com.mail', 'Mail', 'a', 1), ('com.mail', 'Mail', 'b', 2), ('com.chat', 'Chat', 'c', 3)");
    // An id that is not in the archive is stored first; it must survive every edit below, and it
    // makes the footer count start at 1.
    PreferencesStore::shared().setExcludedBundleIds({ "com.gone.app" });
    ExcludedAppsView* sheet = openSheet();
    const int mail = rowOf(sheet, "com.mail", "Mail");

    clickSwitch(sheet, mail);
    expectConfirmation("Mail");
    EXPECT_TRUE(sheet->showConfirmation());
    EXPECT_EQ(sheet->pendingExclude(), (AppEntry { "com.mail", "Mail" }));
    EXPECT_FALSE(sheet->model()->isExcluded(mail)) << "the switch shows off until the answer";
    // Answer 2 is Cancel: the pending entry is cleared and nothing is written.
    alerts->answer(2);
    EXPECT_FALSE(sheet->showConfirmation());
    EXPECT_FALSE(sheet->pendingExclude());
    EXPECT_FALSE(sheet->model()->isExcluded(mail));
    EXPECT_EQ(storedExclusions(), QStringList { "com.gone.app" });

    clickSwitch(sheet, mail);
    // Answer 0 is Exclude only: the id is stored and the row turns on.
    alerts->answer(0);
    EXPECT_TRUE(sheet->model()->isExcluded(mail));
    EXPECT_TRUE(sheet->model()->index(mail).data(ExcludedAppsModel::ExcludedRole).toBool());
    EXPECT_EQ(storedExclusions(), (QStringList { "com.gone.app", "com.mail" }));
    EXPECT_EQ(sheet->footerCount()->text(), L10n::format("excludedApps.footer.count", qint64(2)));
    EXPECT_EQ(CofraStore::shared().count(), 3) << "exclude only keeps the archived notifications";
    // The General tab behind the sheet follows the same set.
    EXPECT_EQ(view->generalTab()->excludedCount()->text(), L10n::format("prefs.general.excludedApps.count", qint64(2)));

    // Off again: at once, no dialog; the count drops.
    const int dialogs = alerts->shown.size();
    clickSwitch(sheet, mail);
    // Switching an excluded app back on needs no confirmation, so no new alert appears.
    EXPECT_EQ(alerts->shown.size(), dialogs);
    EXPECT_FALSE(sheet->model()->isExcluded(mail));
    EXPECT_EQ(storedExclusions(), QStringList { "com.gone.app" });
    EXPECT_EQ(sheet->footerCount()->text(), L10n::format("excludedApps.footer.count", qint64(1)));

    // Space on the current row works the switch too.
    sheet->listView()->setFocus();
    sheet->listView()->setCurrentIndex(sheet->model()->index(rowOf(sheet, "com.chat", "Chat")));
    QTest::keyClick(sheet->listView(), Qt::Key_Space);
    expectConfirmation("Chat");
    // Cancelled, so the stored set keeps only the stale id.
    alerts->answer(2);
}

TEST_F(ExcludedAppsTest, ExcludeAndDeleteGoesByNameAndTheRowStaysUntilReopened)
{
    // Mail appears under two bundle ids, and com.mail also appears under Mail Beta, so it can be
    // seen that deletion goes by name, not by app.
    seed("INSERT INTO notifications (bundle_id, app_name, title, timestamp) VALUES"
         " ('com.mail', 'Mail', 'a', 1), ('com.other.mail', 'Mail', 'b', 2), ('com.mail', 'Mail Beta', 'c', 3),"
         " ('com.chat', 'Chat', 'd', 4)");
    ExcludedAppsView* sheet = openSheet();
    clickSwitch(sheet, rowOf(sheet, "com.mail", "Mail"));
    alerts->answer(1);
    // Every row named "Mail" is gone, whatever its app; the same app under another name stays.
    EXPECT_EQ(column("SELECT title FROM notifications ORDER BY title"), (QStringList { "c", "d" }));
    EXPECT_EQ(storedExclusions(), QStringList { "com.mail" });
    // The open sheet keeps its rows after the deletion.
    EXPECT_NE(rowOf(sheet, "com.mail", "Mail"), -1) << "the list is not reloaded";
    EXPECT_TRUE(sheet->model()->isExcluded(rowOf(sheet, "com.mail", "Mail")));
    // The excluded state belongs to the bundle id, so every row of com.mail shows it.
    EXPECT_TRUE(sheet->model()->isExcluded(rowOf(sheet, "com.mail", "Mail Beta"))) << "both rows share the bundle id's state";
    // Its notifications were deleted, but com.other.mail itself was not excluded.
    EXPECT_FALSE(sheet->model()->isExcluded(rowOf(sheet, "com.other.mail", "Mail")));

    click(sheet->doneButton());
    ASSERT_FALSE(view->excludedAppsSheet());
    click(view->generalTab()->manageButton());
    ExcludedAppsView* again = view->excludedAppsSheet();
    // Reopening builds a new sheet, which reads the archive again.
    ASSERT_NE(again, sheet);
    ASSERT_TRUE(waitUntil([&] { return again->loadCount() > 0; }));
    EXPECT_EQ(rowOf(again, "com.mail", "Mail"), -1);
    // Both Mail rows had their notifications deleted, so neither app comes back under that name.
    EXPECT_EQ(rowOf(again, "com.other.mail", "Mail"), -1);
    EXPECT_NE(rowOf(again, "com.mail", "Mail Beta"), -1);
    EXPECT_EQ(storedExclusions(), QStringList { "com.mail" });
}

// An app without a name must not take the nameless notifications of every other app with it.
TEST_F(ExcludedAppsTest, ExcludeAndDeleteOfANamelessAppKeepsOtherAppsNamelessRows)
{
    // com.nameless has rows with an empty name and with a NULL name; both count as nameless and
    // are deleted, while its Named row and com.other's nameless row stay.
    seed("INSERT INTO notifications (bundle_id, app_name, title, timestamp) VALUES"
         " ('com.nameless', '', 'mine 1', 1), ('com.nameless', NULL, 'mine 2', 2),"
         " ('com.nameless', 'Named', 'mine named', 3), ('com.other', '', 'other nameless', 4),"
         " ('com.other', 'Other', 'other named', 5)");
    ExcludedAppsView* sheet = openSheet();
    const int nameless = rowOf(sheet, "com.nameless", "");
    clickSwitch(sheet, nameless);
    // A nameless app is shown by its bundle id in the confirmation.
    expectConfirmation("com.nameless");
    alerts->answer(1);
    EXPECT_EQ(column("SELECT title FROM notifications ORDER BY title"),
        (QStringList { "mine named", "other named", "other nameless" }));
    EXPECT_EQ(storedExclusions(), QStringList { "com.nameless" });
}

TEST_F(ExcludedAppsTest, NamesFromOutsideAreShownAsPlainText)
{
    // An HTML name, a right-to-left override and a line break.
    seed("INSERT INTO notifications (bundle_id, app_name, title, timestamp) VALUES"
         " ('com.html', '<b>Bold</b> <img src=x>', 't', 1),"
         " ('com.rlo', 'ppA' || char(0x202E) || 'evil', 't', 2),"
         " ('com.two' || char(10) || 'lines', 'Two' || char(10) || 'Lines', 't', 3)");
    ExcludedAppsView* sheet = openSheet();
    // The line break in the bundle id still makes a separate entry, so there are three.
    ASSERT_EQ(sheet->apps().size(), 3);
    // Paints the rows once so these names go through the drawing code; the pixels are not checked.
    sheet->listView()->viewport()->repaint();
    const int html = rowOf(sheet, "com.html", "<b>Bold</b> <img src=x>");
    clickSwitch(sheet, html);
    const Alert& a = alerts->shown.last().alert;
    // The markup shows up verbatim in the title.
    EXPECT_TRUE(a.title.contains("<b>Bold</b> <img src=x>")) << "kept as text, not markup";
    alerts->answer(2);
    const int rlo = rowOf(sheet, "com.rlo", QString("ppA") + QChar(0x202E) + "evil");
    clickSwitch(sheet, rlo);
    // The right-to-left override character is removed from the title.
    EXPECT_FALSE(alerts->shown.last().alert.title.contains(QChar(0x202E))) << "the override is dropped";
    alerts->answer(2);
    const int two = rowOf(sheet, "com.two\nlines", "Two\nLines");
    clickSwitch(sheet, two);
    // Lines::single leaves no line break in the title.
    EXPECT_FALSE(alerts->shown.last().alert.title.contains(u'\n'));
    alerts->answer(2);
    // Every confirmation was cancelled, so nothing was excluded.
    EXPECT_TRUE(PreferencesStore::shared().excludedBundleIds().isEmpty());
}
