// The pages' content: their elements in order, the literal tables and steps, the limitations by
// group and severity, and the privacy page's button that opens the privacy notice.

#include "HelpTestUtil.h"

#include "app/AppDelegate.h"
#include "help/HelpHeading.h"
#include "help/HelpNumberedStep.h"
#include "help/HelpParagraph.h"
#include "help/HelpRow.h"
#include "help/HelpTable.h"
#include "help/HelpTitle.h"
#include "help/KnownLimitationsSection.h"
#include "help/LimitationRow.h"
#include "help/MacOSSettingsSection.h"
#include "help/MenuBarSection.h"
#include "help/PrivacySection.h"
#include "help/SelectDeleteSection.h"
#include "help/TipsSection.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeUpdater.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bc;

namespace {

std::unique_ptr<HelpPage> page(HelpSection s)
{
    // A function-local static clock, so it outlives every page made from it.
    static FakeClock clock;
    // The returned pointer takes ownership of the new page.
    return std::unique_ptr<HelpPage>(HelpView::makePage(s, clock));
}

template <class T>
QList<T*> items(const QWidget* p)
{
    // Only the items listed by bctest::stackItems are examined, in page order. qobject_cast drops
    // any item that is not a T.
    QList<T*> out;
    for (QWidget* w : bctest::stackItems(p))
        if (auto* t = qobject_cast<T*>(w))
            out << t;
    return out;
}

} // namespace

TEST(HelpPages, EachPageHoldsItsElementsInOrder)
{
    const std::pair<HelpSection, int> counts[] = {
        { HelpSection::howItWorks, 12 }, { HelpSection::theCofra, 19 }, { HelpSection::searchFilter, 12 },
        { HelpSection::selectDelete, 13 }, { HelpSection::exporting, 12 }, { HelpSection::preferences, 22 },
        { HelpSection::privacy, 24 }, { HelpSection::menuBar, 8 }, { HelpSection::diagnostics, 10 },
        { HelpSection::iphone, 10 }, { HelpSection::macosSettings, 21 }, { HelpSection::tips, 10 },
        { HelpSection::limitations, 30 }, { HelpSection::about, 12 },
    };
    // For each page, the number of layout items and the spacing are checked. Only the iPhone page
    // uses 24 instead of 20.
    for (const auto& [section, count] : counts) {
        auto p = page(section);
        // rawValue names the section in the failure message.
        EXPECT_EQ(p->layout()->count(), count) << rawValue(section).toStdString();
        const int spacing = section == HelpSection::iphone ? 24 : 20;
        EXPECT_EQ(p->layout()->spacing(), spacing) << rawValue(section).toStdString();
    }
}

TEST(HelpPages, LiteralTablesAreTheSameInEveryLanguage)
{
    auto capture = page(HelpSection::howItWorks);
    const QList<HelpTable*> tables = items<HelpTable>(capture.get());
    ASSERT_EQ(tables.size(), 1);
    // These tables are compared as literal English text, whatever the current language.
    EXPECT_EQ(tables[0]->headers(), QStringList({ "Situation", "AXObserver", "usernoted DB" }));
    ASSERT_EQ(tables[0]->rows().size(), 5);
    // The fourth row, at index 3.
    EXPECT_EQ(tables[0]->rows()[3],
        QStringList({ "App not running when notif arrived", "❌ Missed", "✅ Recovered on startup (~30)" }));

    auto cofra = page(HelpSection::theCofra);
    const HelpTable* results = items<HelpTable>(cofra.get()).value(0);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->rows()[1][0], QStringLiteral("\"Deep link opened\" banner"));
    EXPECT_EQ(results->rows()[1][1], QStringLiteral("App supported a URL scheme — opened to the relevant screen"));

    auto prefs = page(HelpSection::preferences);
    const HelpTable* retention = items<HelpTable>(prefs.get()).value(0);
    ASSERT_NE(retention, nullptr);
    // The warning sign with its emoji variation selector.
    EXPECT_TRUE(retention->rows()[2][1].endsWith(QStringLiteral(u"\u26A0\uFE0F")));
    EXPECT_TRUE(retention->rows()[3][1].endsWith(QStringLiteral(u"\u26A0\uFE0F")));

    auto diagnostics = page(HelpSection::diagnostics);
    const HelpTable* cards = items<HelpTable>(diagnostics.get()).value(0);
    ASSERT_NE(cards, nullptr);
    // U+2026 is the single ellipsis character, not three full stops.
    EXPECT_TRUE(cards->rows()[0][1].endsWith(QChar(0x2026)));
}

TEST(HelpPages, TheMenuTableFollowsTheLanguage)
{
    auto p = page(HelpSection::menuBar);
    const HelpTable* table = items<HelpTable>(p.get()).value(0);
    ASSERT_NE(table, nullptr);
    // Unlike the literal tables, this table's texts come from L10n keys, so the expected values
    // are read through L10n::text in the current language.
    EXPECT_EQ(table->headers(), QStringList({ L10n::text(QStringLiteral("help.menuBar.table.header.item")),
                                    L10n::text(QStringLiteral("help.menuBar.table.header.action")) }));
    ASSERT_EQ(table->rows().size(), 7);
    EXPECT_EQ(table->rows()[0][0], L10n::text(QStringLiteral("help.menuBar.row.openCofra")));
    EXPECT_EQ(table->rows()[6][1], L10n::text(QStringLiteral("help.menuBar.row.quit.action")));
}

TEST(HelpPages, SystemSettingsStepsAndFullDiskAccessBlockAreLiteral)
{
    auto p = page(HelpSection::macosSettings);
    const QList<HelpNumberedStep*> steps = items<HelpNumberedStep>(p.get());
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[1]->text(), QStringLiteral("Go to Privacy & Security → Accessibility"));
    EXPECT_EQ(steps[3]->number(), QStringLiteral("4."));
    const QList<QWidget*> all = bctest::stackItems(p.get());
    // The heading is expected at position 14 and the two-line paragraph at 18. Adding or removing
    // an element before them shifts both indices.
    auto* heading = qobject_cast<HelpHeading*>(all.value(14));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("Full Disk Access (Optional)"));
    auto* twoLines = qobject_cast<HelpParagraph*>(all.value(18));
    ASSERT_NE(twoLines, nullptr);
    const QStringList lines = twoLines->text().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("You can enable or disable Full Disk Access at any time:"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("System Settings → Privacy & Security")));
    // At 2000 pixels the height must reach two lines, so the line feed is laid out and not only
    // stored.
    EXPECT_GE(twoLines->heightForWidth(2000), 2 * QFontMetrics(twoLines->font()).height());
}

TEST(HelpPages, TipsAreNineRowsInOrder)
{
    auto p = page(HelpSection::tips);
    const QList<HelpRow*> rows = items<HelpRow>(p.get());
    ASSERT_EQ(rows.size(), 9);
    // Icons and tints pair by index with the nine rows.
    const QStringList icons = { "clock.arrow.circlepath", "infinity", "calendar", "antenna.radiowaves.left.and.right",
        "cylinder", "tablecells", "tablecells.fill", "switch.2", "iphone.and.arrow.forward" };
    const QList<ui::Tint> tints = { ui::Tint::green, ui::Tint::purple, ui::Tint::blue, ui::Tint::cyan, ui::Tint::orange,
        ui::Tint::green, ui::Tint::blue, ui::Tint::indigo, ui::Tint::teal };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(rows[i]->icon(), icons[i]);
        EXPECT_EQ(rows[i]->color(), tints[i]);
    }
}

TEST(HelpPages, TheDeletionWarningClosesTheSelectionPage)
{
    auto p = page(HelpSection::selectDelete);
    const QList<QWidget*> all = bctest::stackItems(p.get());
    ASSERT_FALSE(all.isEmpty());
    // The deletion warning is found by object name and must be the page's last item.
    EXPECT_EQ(all.last()->objectName(), QStringLiteral("deletionWarning"));
    EXPECT_EQ(items<HelpTable>(p.get()).value(0)->rows().size(), 7);
}

TEST(HelpPages, LimitationsByGroupAndSeverity)
{
    auto p = page(HelpSection::limitations);
    const QList<QWidget*> all = bctest::stackItems(p.get());
    EXPECT_EQ(items<HelpHeading>(p.get()).size(), 5);
    const QList<LimitationRow*> cards = items<LimitationRow>(p.get());
    ASSERT_EQ(cards.size(), 21);
    for (int i = 0; i < 21; ++i) {
        const int n = i + 1;
        // Expected severity by 1-based card number: cards 1, 2, 7 and 8 are important, the others
        // up to 10 are minor, and 11 to 21 are info. For example, card 9 is minor and card 11 is
        // info.
        const LimitationSeverity expected = (n <= 2 || n == 7 || n == 8) ? LimitationSeverity::important
            : (n <= 10)                                                  ? LimitationSeverity::minor
                                                                         : LimitationSeverity::info;
        EXPECT_EQ(cards[i]->severity(), expected) << n;
        EXPECT_TRUE(cards[i]->workaroundText()->text().startsWith(QStringLiteral("Workaround:"))) << n;
    }
    EXPECT_EQ(cards[0]->title(), L10n::text(QStringLiteral("help.lim.notRunning.title")));
    EXPECT_EQ(cards[20]->workaround(), L10n::text(QStringLiteral("help.lim.tahoe.workaround")));
    // The legend comes after the two paragraphs: four entries, red first, though no card is red.
    EXPECT_EQ(all.value(3), static_cast<KnownLimitationsSection*>(p.get())->legend());
    const auto marks = static_cast<KnownLimitationsSection*>(p.get())->legend()->findChildren<ui::SymbolView*>();
    ASSERT_EQ(marks.size(), 4);
    EXPECT_EQ(marks[0]->tint(), ui::Tint::red);
    EXPECT_EQ(marks[1]->tint(), ui::Tint::orange);
    EXPECT_EQ(marks[2]->tint(), ui::Tint::yellow);
    EXPECT_EQ(marks[3]->tint(), ui::Tint::blue);
    EXPECT_EQ(bctest::texts(static_cast<KnownLimitationsSection*>(p.get())->legend()),
        QStringList({ "CRITICAL", "IMPORTANT", "MINOR", "INFO" }));
    // 71 texts of the page and four captions.
    const QStringList keys = p->usedKeys();
    // Every occurrence of the shared workaround label key is subtracted, however many cards list
    // it.
    EXPECT_EQ(keys.size() - keys.count(LimitationRow::workaroundKey()), 75);
}

TEST(HelpPages, PrivacyNoticeBoxComesFirstAndItsLimitationsAreInformation)
{
    auto p = page(HelpSection::privacy);
    const QList<QWidget*> all = bctest::stackItems(p.get());
    EXPECT_NE(qobject_cast<HelpTitle*>(all.value(0)), nullptr);
    // The notice box is found by object name and must come right after the title.
    EXPECT_EQ(all.value(1)->objectName(), QStringLiteral("privacyNoticeBox"));
    const QList<LimitationRow*> cards = items<LimitationRow>(p.get());
    ASSERT_EQ(cards.size(), 2);
    for (const LimitationRow* card : cards)
        EXPECT_EQ(card->severity(), LimitationSeverity::info);
}

TEST(HelpPages, PrivacyButtonOpensOneNoticeAndDoesNothingWithoutTheDelegate)
{
    const QString noticeTitle = L10n::text(QStringLiteral("window.title.privacy"));
    // Notices are counted as visible top-level widgets whose title matches the localised window
    // title.
    auto visibleNotices = [&] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == noticeTitle)
                ++n;
        return n;
    };
    bctest::ShownHelpView shown(HelpSection::privacy);
    auto* privacy = qobject_cast<PrivacySection*>(shown.view.page());
    ASSERT_NE(privacy, nullptr);

    // With no AppDelegate alive, the button must open nothing.
    ASSERT_EQ(AppDelegate::current(), nullptr);
    bctest::click(privacy->reviewNoticeButton());
    bctest::settle();
    EXPECT_EQ(visibleNotices(), 0);

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    AppDelegate::Options options;
    // The delegate gets the view's fake clock, a fake updater, defaults in a temporary directory
    // and no tray icon.
    options.clock = &shown.clock;
    options.updater = std::make_unique<FakeUpdater>();
    options.defaults = &defaults;
    options.createTrayIcon = false;
    AppDelegate delegate(std::move(options));
    bctest::click(privacy->reviewNoticeButton());
    bctest::settle();
    EXPECT_EQ(visibleNotices(), 1);
    bctest::click(privacy->reviewNoticeButton());
    // Posted deferred deletes are delivered before counting, so a notice removed with deleteLater
    // is gone. One visible notice then shows that the second press replaced the first rather than
    // adding another.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bctest::settle();
    EXPECT_EQ(visibleNotices(), 1) << "a second press replaces the first notice";
}
