// The page elements: wrapping without cutting, tables that share a row's width evenly, shading
// and colours, step numbers and limitation cards with their workaround line.

#include "HelpTestUtil.h"

#include "help/HelpNumberedStep.h"
#include "help/HelpParagraph.h"
#include "help/HelpRow.h"
#include "help/HelpTable.h"
#include "help/HelpText.h"
#include "help/LimitationRow.h"
#include "ui/Ui.h"

#include <QFontMetrics>
#include <QImage>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// Four copies of a long paragraph, so the text wraps to many lines even at wide widths.
const QString longParagraph = QStringLiteral(
    "Notifications arrive in bursts when a device wakes, and each of them may carry a long preview of a message, "
    "a calendar entry or a sign-in code, which the help has to show in full on a narrow window without ever "
    "cutting a line or letting a word run past the edge of the page it belongs to, whatever the language.")
    .repeated(4);
// One word with no break opportunities, repeated so it is wider than the narrow width used below.
const QString longWord = QStringLiteral("Benachrichtigungseinstellungsübersicht").repeated(4);

// Line height comes from each widget's own font, so the line-count multiples below follow whatever
// font a text uses.
int lineHeight(const HelpText* t) { return QFontMetrics(t->font()).height(); }

} // namespace

TEST(HelpText, WrapsLongTextAndLongWordsWithinItsWidth)
{
    HelpParagraph paragraph(longParagraph);
    const int narrow = 300;
    const int wide = 900;
    // A narrower width must give a greater height. At 300 pixels the four paragraphs must take
    // more than ten lines.
    EXPECT_GT(paragraph.heightForWidth(narrow), paragraph.heightForWidth(wide));
    EXPECT_GT(paragraph.heightForWidth(narrow), 10 * lineHeight(&paragraph));
    // The minimum width hint stays under 100 pixels, so a layout can shrink the paragraph and make
    // it wrap instead of being held wide by it.
    EXPECT_LT(paragraph.minimumSizeHint().width(), 100);

    // A word wider than the line breaks inside the word instead of running past it.
    HelpText word(longWord, ui::body());
    // Asserted first so that the next check really exercises breaking inside a word.
    ASSERT_GT(word.sizeHint().width(), narrow);
    EXPECT_GE(word.heightForWidth(narrow), 3 * lineHeight(&word));

    // Markdown markers are text like any other.
    HelpText marked(QStringLiteral("**bold** `code`"), ui::body());
    EXPECT_EQ(marked.text(), QStringLiteral("**bold** `code`"));
    // The markers are laid out as characters, so the marked text is wider than the same words
    // without them.
    EXPECT_GT(marked.sizeHint().width(), HelpText(QStringLiteral("bold code"), ui::body()).sizeHint().width());
}

TEST(HelpText, ALineFeedStartsANewLine)
{
    HelpText two(QStringLiteral("First line\nSystem Settings"), ui::body());
    // At 2000 pixels nothing needs wrapping, so a height of two lines can only come from the line
    // feed.
    EXPECT_GE(two.heightForWidth(2000), 2 * lineHeight(&two));
    EXPECT_EQ(two.text(), QStringLiteral("First line\nSystem Settings"));
}

TEST(HelpRow, GrowsWithItsDescription)
{
    QWidget holder;
    auto* v = new QVBoxLayout(&holder);
    auto* row = new HelpRow(QStringLiteral("eye"), ui::Tint::blue, QStringLiteral("Title"), longParagraph);
    v->addWidget(row);
    // The holder is sized by its own heightForWidth at 432 pixels, so the row gets the height it
    // asks for at that width.
    holder.resize(432, holder.heightForWidth(432));
    holder.show();
    bctest::settle();
    EXPECT_EQ(row->icon(), QStringLiteral("eye"));
    EXPECT_EQ(row->color(), ui::Tint::blue);
    EXPECT_EQ(row->description(), longParagraph);
    for (const HelpText* t : row->findChildren<HelpText*>()) {
        // Each text inside the row gets at least the height it needs for its width. Its top-right
        // corner, mapped into the row, must not pass the row's right edge.
        EXPECT_GE(t->height(), t->heightForWidth(t->width()));
        EXPECT_LE(t->mapTo(row, QPoint(t->width(), 0)).x(), row->width());
    }
    // The last HelpText child is taken as the description. A row taller than ten of its lines
    // shows that the row grew with it.
    EXPECT_GT(row->height(), 10 * lineHeight(row->findChildren<HelpText*>().last()));
}

TEST(HelpTable, HeaderWithoutRowsShowsTheHeaderAndItsRuleOnly)
{
    HelpTable table({ QStringLiteral("A"), QStringLiteral("B") }, {});
    const int header = table.headerCell(0)->heightForWidth(200);
    // With no rows, the table is the header's height plus a one-pixel rule. A width of 400 shared
    // by two headers gives 200 each, the width the header is measured at.
    EXPECT_EQ(table.heightForWidth(400), header + 1);
}

TEST(HelpTable, CellsShareTheirRowEvenlyAndWrap)
{
    HelpTable table({ QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") },
        { { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") },
            { QStringLiteral("left"), longWord },
            { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") } });
    table.resize(432, table.heightForWidth(432));
    table.show();
    bctest::settle();
    // Three cells of a third each; a row of two cells under three headers takes halves.
    EXPECT_EQ(table.cell(0, 0)->width(), 144);
    EXPECT_EQ(table.cell(0, 2)->geometry().right(), 431);
    // The middle row has two cells, so each takes 432 / 2 = 216 and the second starts at x 216.
    // There is no third cell, so cell() returns null.
    EXPECT_EQ(table.cell(1, 0)->width(), 216);
    EXPECT_EQ(table.cell(1, 1)->geometry(), QRect(216, table.cell(1, 1)->y(), 216, table.cell(1, 1)->height()));
    EXPECT_EQ(table.cell(1, 2), nullptr);
    // The long word wraps inside its cell; the short cell beside it is centred against it.
    const HelpText* tall = table.cell(1, 1);
    const HelpText* shortCell = table.cell(1, 0);
    EXPECT_GE(tall->height(), tall->heightForWidth(216));
    EXPECT_GT(tall->height(), 3 * lineHeight(tall));
    // The centres must agree within one pixel, allowing for rounding when the height difference is
    // odd.
    EXPECT_NEAR(shortCell->geometry().center().y(), tall->geometry().center().y(), 1);
    // The last row's bottom lies inside the table, so the tall middle row pushed the rows after it
    // down instead of overlapping them.
    EXPECT_LE(table.cell(2, 0)->geometry().bottom(), table.height());

    // Colours: the first column primary, the others secondary; headers secondary and semibold.
    EXPECT_EQ(table.cell(0, 0)->tint(), ui::Tint::primary);
    EXPECT_EQ(table.cell(0, 1)->tint(), ui::Tint::secondary);
    EXPECT_EQ(table.cell(2, 2)->tint(), ui::Tint::secondary);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(table.headerCell(c)->tint(), ui::Tint::secondary);
        EXPECT_EQ(table.headerCell(c)->font().weight(), QFont::DemiBold);
    }
    // Body cells keep normal weight; only header cells are DemiBold.
    EXPECT_EQ(table.cell(0, 0)->font().weight(), QFont::Normal);
}

// The second of three rows is shaded; the first and third are not.
TEST(HelpTable, ShadesEveryOtherRow)
{
    const QStringList headers = { QStringLiteral("A"), QStringLiteral("B") };
    // The cells are empty, so pixels sampled at x 150 show only each row's fill and no text.
    HelpTable table(headers, { { QString(), QString() }, { QString(), QString() }, { QString(), QString() } });
    table.resize(300, table.heightForWidth(300));
    const QImage image = table.grab().toImage();
    auto at = [&](int row) {
        const QRect cell = table.cell(row, 0)->geometry();
        return image.pixelColor(150, cell.center().y());
    };
    // Sampled at the vertical centre of each row's first cell: rows 0 and 2 must match and row 1
    // must differ.
    EXPECT_EQ(at(0), at(2));
    EXPECT_NE(at(0), at(1));
}

// The shading falls on the odd rows (the second, the fourth): the first row is as clear as the
// background beside the table, the second is not.
TEST(HelpTable, TheSecondAndFourthRowsAreShadedTheFirstAndThirdClear)
{
    const QStringList headers = { QStringLiteral("A"), QStringLiteral("B") };
    const QList<QStringList> rows(4, QStringList { QString(), QString() });
    QWidget page;
    // The page fills its background, so the pixel at (10, 10), inside the 20-pixel margin beside
    // the table, gives the colour the clear rows must match.
    page.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* table = new HelpTable(headers, rows);
    layout->addWidget(table);
    // Width 340 less the two 20-pixel margins leaves 300 for the table, the width its height is
    // computed for. The extra 40 covers the top and bottom margins.
    page.resize(340, table->heightForWidth(300) + 40);
    page.show();
    bctest::settle();
    const QImage image = page.grab().toImage();
    const QColor clear = image.pixelColor(10, 10); // beside the table
    auto at = [&](int row) {
        // Cell geometry is relative to the table, so it is moved by the table's position before
        // the page image is read.
        const QRect cell = table->cell(row, 0)->geometry().translated(table->pos());
        return image.pixelColor(cell.center());
    };
    EXPECT_EQ(at(0), clear);
    EXPECT_EQ(at(2), clear);
    EXPECT_NE(at(1), clear);
    EXPECT_EQ(at(3), at(1));
}

TEST(HelpNumberedStep, ShowsItsNumberWithAFullStop)
{
    HelpNumberedStep step(3, QStringLiteral("Open System Settings"));
    // The number is returned as a string with a trailing full stop, and a six-digit number keeps
    // all its digits.
    EXPECT_EQ(step.number(), QStringLiteral("3."));
    EXPECT_EQ(step.text(), QStringLiteral("Open System Settings"));
    HelpNumberedStep big(123456, longParagraph);
    EXPECT_EQ(big.number(), QStringLiteral("123456."));
}

TEST(LimitationRow, TheWorkaroundLineIsAlwaysThereWithItsLabelInBold)
{
    struct Case {
        QString workaround;
        QString line;
    };
    const Case cases[] = {
        { QString(), QStringLiteral("Workaround: ") },
        { QStringLiteral("Grant access."), QStringLiteral("Workaround: Grant access.") },
        { QStringLiteral("**not bold** and %@ and `x`"), QStringLiteral("Workaround: **not bold** and %@ and `x`") },
    };
    for (const Case& c : cases) {
        // workaroundLine returns the line and a list of (start, length) ranges to embolden.
        // Exactly one range must cover "Workaround:" without its trailing space, e.g. start 0 and
        // length 11.
        const auto [line, bold] = LimitationRow::workaroundLine(c.workaround);
        EXPECT_EQ(line, c.line);
        ASSERT_EQ(bold.size(), 1);
        EXPECT_EQ(line.mid(bold[0].first, bold[0].second), QStringLiteral("Workaround:"));

        LimitationRow row(LimitationSeverity::minor, QStringLiteral("Title"), QStringLiteral("Description"), c.workaround);
        EXPECT_EQ(row.workaroundText()->text(), c.line);
        // The line is visible even with an empty workaround, when it holds only the label.
        EXPECT_TRUE(row.workaroundText()->isVisibleTo(&row));
    }
}

TEST(LimitationRow, SeverityMarks)
{
    EXPECT_EQ(symbol(LimitationSeverity::important), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(tint(LimitationSeverity::important), ui::Tint::orange);
    EXPECT_EQ(symbol(LimitationSeverity::minor), QStringLiteral("exclamationmark.circle"));
    EXPECT_EQ(tint(LimitationSeverity::minor), ui::Tint::yellow);
    EXPECT_EQ(symbol(LimitationSeverity::info), QStringLiteral("info.circle"));
    EXPECT_EQ(tint(LimitationSeverity::info), ui::Tint::blue);
    LimitationRow row(LimitationSeverity::important, QStringLiteral("T"), longParagraph, longParagraph);
    // The row holds two symbols: the severity mark first, then the green checkmark of the
    // workaround line.
    const auto marks = row.findChildren<ui::SymbolView*>();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0]->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(marks[0]->tint(), ui::Tint::orange);
    EXPECT_EQ(marks[1]->symbol(), QStringLiteral("checkmark.circle"));
    EXPECT_EQ(marks[1]->tint(), ui::Tint::green);
}
