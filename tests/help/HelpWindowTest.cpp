// The help window: a new independent window on every request, its size and minimum size, the
// sidebar's single selection, and a page rebuilt from its first state on every visit.

#include "HelpTestUtil.h"

#include "help/AboutSection.h"
#include "help/HelpSidebar.h"
#include "help/HelpWindow.h"
#include "help/HowItWorksSection.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/L10n.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// Collects each top-level widget that is a HelpView, so a test can find the windows a call added
// by comparing against a list taken before it.
QList<HelpView*> helpWindows()
{
    QList<HelpView*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<HelpView*>(w))
            out << v;
    return out;
}

// Clicks the centre of a section's row in the sidebar's viewport, the coordinate space of
// visualItemRect, after moving the pointer there, with optional keyboard modifiers.
void clickRow(HelpSidebar* sidebar, HelpSection section, Qt::KeyboardModifiers modifiers = {})
{
    const QPoint at = sidebar->visualItemRect(sidebar->item(sidebar->row(section))).center();
    QTest::mouseMove(sidebar->viewport(), at);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, modifiers, at);
}

} // namespace

TEST(HelpWindow, EachRequestOpensANewIndependentWindow)
{
    const QList<HelpView*> before = helpWindows();
    openHelpWindow();
    openHelpWindow();
    // QPointers are kept so the closed windows can be checked for deletion at the end, where a raw
    // pointer would dangle.
    QList<QPointer<HelpView>> opened;
    for (HelpView* v : helpWindows())
        if (!before.contains(v))
            opened << v;
    // Exactly two new windows: a second openHelpWindow does not reuse the window the first one
    // opened.
    ASSERT_EQ(opened.size(), 2);
    HelpView* first = opened[0];
    HelpView* second = opened[1];
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (HelpView* w : { first, second }) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), L10n::text(QStringLiteral("menu.help.title")));
        EXPECT_EQ(w->size(), QSize(760, 560));
        // The window must be centred on the primary screen's available area, with a slack of 2
        // pixels in Manhattan distance.
        EXPECT_LE((w->geometry().center() - screen.center()).manhattanLength(), 2);
        EXPECT_EQ(w->selectedSection(), HelpSection::howItWorks);
        EXPECT_EQ(w->sidebar()->currentRow(), 0);
        EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    }

    // Selecting a section in the first window must leave the second on howItWorks with its
    // HowItWorksSection page; the windows share no selection.
    first->setSelectedSection(HelpSection::privacy);
    EXPECT_EQ(second->selectedSection(), HelpSection::howItWorks);
    EXPECT_NE(qobject_cast<HowItWorksSection*>(second->page()), nullptr);

    // Closing deletes the window; nothing holds on to it.
    first->close();
    second->close();
    // With WA_DeleteOnClose, close posts a deferred delete; sending the posted DeferredDelete
    // events runs it now, after which both QPointers must read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened[0].isNull());
    EXPECT_TRUE(opened[1].isNull());
}

TEST(HelpWindow, MinimumSizeAndPaneWidths)
{
    bctest::ShownHelpView shown(HelpSection::howItWorks);
    HelpView& view = shown.view;
    EXPECT_EQ(view.minimumSize(), QSize(700, 520));
    // 500x300 is below the minimum and must come out at least 700x520; at each size the sidebar
    // stays between 190 and 210 wide and the detail pane gets at least 480.
    for (const QSize size : { QSize(500, 300), QSize(700, 520), QSize(760, 560), QSize(1400, 900) }) {
        view.resize(size);
        bctest::settle();
        EXPECT_GE(view.width(), 700);
        EXPECT_GE(view.height(), 520);
        const int sidebar = view.sidebar()->width();
        EXPECT_GE(sidebar, 190) << size.width();
        EXPECT_LE(sidebar, 210) << size.width();
        EXPECT_GE(view.detail()->width(), 480) << size.width();
    }
    // Moving the divider cannot take the sidebar beyond its limits.
    view.resize(1000, 700);
    // Asks the splitter for a 600-wide sidebar, then a 20-wide one; the sidebar's own width limits
    // must win both times.
    view.splitter()->setSizes({ 600, 400 });
    bctest::settle();
    EXPECT_LE(view.sidebar()->width(), 210);
    view.splitter()->setSizes({ 20, 980 });
    bctest::settle();
    EXPECT_GE(view.sidebar()->width(), 190);
}

TEST(HelpWindow, SidebarAlwaysHasExactlyOneSection)
{
    bctest::ShownHelpView shown(HelpSection::howItWorks);
    HelpView& view = shown.view;
    HelpSidebar* sidebar = view.sidebar();

    clickRow(sidebar, HelpSection::exporting);
    EXPECT_EQ(view.selectedSection(), HelpSection::exporting);
    EXPECT_EQ(sidebar->selectedItems().size(), 1);
    EXPECT_EQ(sidebar->currentRow(), sidebar->row(HelpSection::exporting));

    // Ctrl-click on the selected row, and a click below the last row, keep the selection.
    clickRow(sidebar, HelpSection::exporting, Qt::ControlModifier);
    EXPECT_EQ(sidebar->selectedItems().size(), 1);
    EXPECT_EQ(view.selectedSection(), HelpSection::exporting);
    // A point 3 pixels above the viewport's bottom; the ASSERT makes sure no row reaches that far,
    // so the click lands on empty space rather than on the last row.
    const QPoint below(20, sidebar->viewport()->height() - 3);
    ASSERT_FALSE(sidebar->indexAt(below).isValid());
    QTest::mouseMove(sidebar->viewport(), below);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(sidebar->selectedItems().size(), 1);
    EXPECT_EQ(view.selectedSection(), HelpSection::exporting);

    // The keyboard moves the selection like a click.
    sidebar->setFocus();
    // Down from exporting must select preferences, the next section in sidebar order.
    QTest::keyClick(sidebar, Qt::Key_Down);
    EXPECT_EQ(view.selectedSection(), HelpSection::preferences);
    EXPECT_EQ(sidebar->selectedItems().size(), 1);
}

TEST(HelpWindow, ReturningToASectionBuildsItsPageAfresh)
{
    bctest::ShownHelpView shown(HelpSection::about);
    HelpView& view = shown.view;
    // A QPointer, so the test can tell whether leaving the section destroys this page.
    QPointer<HelpPage> about = view.page();
    // Showing the EULA moves the page away from its first state, so the return to About later
    // shows whether that state was kept.
    static_cast<AboutSection*>(view.page())->toggleEULA();
    ASSERT_TRUE(static_cast<AboutSection*>(view.page())->showEULA());

    // A long page scrolls inside the detail pane; the sidebar stays put.
    view.setSelectedSection(HelpSection::limitations);
    bctest::settle();
    EXPECT_TRUE(about.isNull());
    QScrollBar* bar = view.detail()->verticalScrollBar();
    // Limitations must scroll by more than 1000 pixels at 760x560, or the wheel check below would
    // prove nothing.
    ASSERT_GT(bar->maximum(), 1000);
    QTest::mouseMove(view.detail()->viewport());
    // A wheel event with an angle delta of -360 sent straight to the detail's viewport; the detail
    // must scroll down while the sidebar's own scroll bar stays at 0.
    QWheelEvent wheel(QPointF(100, 100), view.detail()->viewport()->mapToGlobal(QPointF(100, 100)), {},
        QPoint(0, -360), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.detail()->viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(view.sidebar()->verticalScrollBar()->value(), 0);

    view.setSelectedSection(HelpSection::about);
    bctest::settle();
    EXPECT_FALSE(static_cast<AboutSection*>(view.page())->showEULA());
    // The bar was taken before the change of section and is still read here: it belongs to the
    // detail pane, which outlives the page, and its value must be back at 0.
    EXPECT_EQ(bar->value(), 0) << "a new page starts at its top";
}

TEST(HelpWindow, TheSidebarFollowsAnAppearanceChangeWhileOpen)
{
    Appearance::apply(QStringLiteral("light"));
    bctest::ShownHelpView shown(HelpSection::howItWorks);
    HelpSidebar* sidebar = shown.view.sidebar();
    // The background below the last row, as the user sees it.
    auto background = [&] {
        // Sampled at mid-width 4 pixels above the bottom, below the last of the 14 rows, so the
        // pixel is background and not a row or its highlight.
        const QImage image = sidebar->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() - 4);
    };
    EXPECT_GT(background().lightnessF(), 0.5);
    // The appearance changes while the view stays open, so the sidebar must repaint from the new
    // palette without being rebuilt; lightness above 0.5 counts as light, below as dark.
    Appearance::apply(QStringLiteral("dark"));
    bctest::settle();
    EXPECT_LT(background().lightnessF(), 0.5);
    Appearance::apply(QStringLiteral("light"));
    bctest::settle();
    EXPECT_GT(background().lightnessF(), 0.5);
    // Back to auto so the tests after this one start from the default appearance.
    Appearance::apply(QStringLiteral("auto"));
}

// A window taller than a page leaves the extra height below the page: every text keeps the place
// it has at the minimum size, so a heading stays as close to its paragraph and a row's title to
// its description as they are there.
TEST(HelpWindow, ExtraHeightGoesBelowThePage)
{
    struct Place {
        QString text;
        QRect rect; // relative to the page's top left
    };
    // Visible texts in findChildren order, each with its rect mapped into page coordinates so the
    // positions of nested texts can be compared.
    auto places = [](const HelpView& view) {
        QList<Place> out;
        for (const HelpText* t : view.page()->findChildren<HelpText*>())
            if (t->isVisible())
                out << Place { t->text(), QRect(t->mapTo(view.page(), QPoint(0, 0)), t->size()) };
        return out;
    };
    for (const HelpSection section : allHelpSections()) {
        bctest::ShownHelpView shown(section, QSize(700, 520));
        const QList<Place> atMinimum = places(shown.view);
        // At least two texts are needed for a gap between neighbours to exist.
        ASSERT_GT(atMinimum.size(), 1) << int(section);
        const int pageWidth = shown.view.page()->width();
        for (const QSize tall : { QSize(700, 960), QSize(700, 4000) }) {
            shown.view.resize(tall);
            bctest::settle();
            // Only the height grows; an unchanged page width means no text rewraps, so any change
            // of place comes from how extra height is handed out.
            ASSERT_EQ(shown.view.page()->width(), pageWidth);
            const QList<Place> there = places(shown.view);
            ASSERT_EQ(there.size(), atMinimum.size());
            // Each text is compared with the one before it: both the gap and its own rect must
            // match the minimum size. For example, a heading with top 10 and height 21 has bottom
            // 30, and a paragraph at 38 leaves a gap of 8; if the heading stretches to bottom 60
            // and the paragraph moves to 68, the gap stays 8 but the paragraph's rect differs.
            for (int i = 1; i < there.size(); ++i) {
                const int gapAtMinimum = atMinimum[i].rect.top() - atMinimum[i - 1].rect.bottom();
                const int gap = there[i].rect.top() - there[i - 1].rect.bottom();
                if (gap == gapAtMinimum && there[i].rect == atMinimum[i].rect)
                    continue;
                const QRect was = atMinimum[i - 1].rect;
                const QRect is = there[i - 1].rect;
                // Reports the text above the changed place, with its height and top now and, in
                // parentheses, at the minimum size.
                ADD_FAILURE() << "section " << int(section) << " at height " << tall.height() << ": \""
                              << there[i - 1].text.left(40).toStdString() << "\" is " << is.height() << " high at "
                              << is.top() << " (" << was.height() << " at " << was.top() << "), then a gap of " << gap
                              << " (" << gapAtMinimum << ") above \"" << there[i].text.left(40).toStdString() << '"';
                break; // one finding per page and size
            }
        }
    }
}
