// The section index: order, case names, titles and symbols, and that a sidebar title and the
// title of its page are the same text.

#include "HelpTestUtil.h"

#include "help/HelpSection.h"
#include "help/HelpSidebar.h"
#include "help/HelpTitle.h"
#include "platform/L10n.h"
#include "support/fakes/FakeClock.h"

#include <gtest/gtest.h>

using namespace bc;

// The order and the raw strings are pinned together, so reordering the cases of allHelpSections or
// renaming one fails here; the title keys and icons checked after it are cases whose key or symbol
// name does not follow the raw value, such as "cofra" for theCofra and "macos" for macosSettings.
TEST(HelpSection, FourteenSectionsInSidebarOrder)
{
    const QStringList expected = { "howItWorks", "theCofra", "searchFilter", "selectDelete", "exporting", "preferences",
        "privacy", "menuBar", "diagnostics", "iphone", "macosSettings", "tips", "limitations", "about" };
    QStringList raw;
    for (HelpSection s : allHelpSections())
        raw << rawValue(s);
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(titleKey(HelpSection::theCofra), QStringLiteral("help.cofra.title"));
    EXPECT_EQ(titleKey(HelpSection::macosSettings), QStringLiteral("help.macos.title"));
    EXPECT_EQ(icon(HelpSection::iphone), QStringLiteral("iphone.and.arrow.forward"));
    EXPECT_EQ(icon(HelpSection::tips), QStringLiteral("lightbulb"));
}

// helpSectionFromRaw matches exactly: another letter case, a trailing space or newline, an empty
// string or an unknown word each give an empty optional, and every raw value maps back to its own
// section.
TEST(HelpSection, RawValueMustMatchExactly)
{
    EXPECT_EQ(helpSectionFromRaw(QStringLiteral("about")), HelpSection::about);
    EXPECT_EQ(helpSectionFromRaw(QStringLiteral("macosSettings")), HelpSection::macosSettings);
    for (const char* wrong : { "About", "", "help", "about ", "macossettings", "theCofra\n" })
        EXPECT_FALSE(helpSectionFromRaw(QString::fromLatin1(wrong)).has_value()) << wrong;
    for (HelpSection s : allHelpSections())
        EXPECT_EQ(helpSectionFromRaw(rawValue(s)), s);
}

TEST(HelpSection, SidebarTitleIsThePageTitle)
{
    FakeClock clock;
    HelpView view(HelpSection::howItWorks, clock);
    HelpSidebar* sidebar = view.sidebar();
    // 14 is the length of the expected list in the first test, one sidebar row per section.
    ASSERT_EQ(sidebar->count(), 14);
    for (HelpSection s : allHelpSections()) {
        const int row = sidebar->row(s);
        EXPECT_EQ(sidebar->item(row)->text(), title(s));
        EXPECT_EQ(sidebar->section(row), s);
        EXPECT_FALSE(title(s).startsWith(QLatin1String("help."))) << rawValue(s).toStdString();

        // The page title is looked up as the first item of the page's layout, so a page that puts
        // anything above its HelpTitle fails the ASSERT_NE.
        std::unique_ptr<HelpPage> page(HelpView::makePage(s, clock));
        auto* pageTitle = qobject_cast<HelpTitle*>(bctest::stackItems(page.get()).value(0));
        ASSERT_NE(pageTitle, nullptr) << rawValue(s).toStdString();
        EXPECT_EQ(pageTitle->text(), title(s));
        EXPECT_TRUE(page->usedKeys().contains(titleKey(s)));
    }
}
