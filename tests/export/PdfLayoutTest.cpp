// Where the PDF report puts things, read from a canvas that records the layout's drawing: the
// summary page, the footers, rows per page, page breaks and which headers repeat.

#include "ExportTestUtil.h"

#include "export/ExportDates.h"
#include "export/PdfReportLayout.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

using namespace bc;
using bcexport::at;
using bcexport::RecordingCanvas;
using Item = RecordingCanvas::Item;

namespace {

PDFRow row(const QString& app, const QString& title, const QString& body, const QDateTime& when)
{
    return { when, app, title, body };
}

class PdfLayout : public ::testing::Test {
protected:
    RecordingCanvas canvas;
    ExportDates dates { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone(bcexport::kZone) };

    int draw(const QList<PDFRow>& rows)
    {
        PdfReportLayout layout(canvas, dates);
        const int pages = layout.draw(rows, QStringLiteral("5 March 2026, 14:07"));
        EXPECT_FALSE(canvas.drawnOutsidePage);
        EXPECT_EQ(pages, canvas.pages.size());
        for (const auto& page : canvas.pages)
            EXPECT_TRUE(page.ended);
        return pages;
    }
    // The times drawn on a page: one per row.
    int rowsOn(int page) const
    {
        int n = 0;
        for (const Item& i : canvas.pages.at(page).items)
            n += i.kind == Item::Text && i.font.monospaced;
        return n;
    }
    // Row background fills of a page (the white page fill excluded), top to bottom.
    QList<Item> rowFills(int page) const
    {
        QList<Item> out;
        for (const Item& i : canvas.pages.at(page).items)
            if (i.kind == Item::Fill && i.rect.height != PdfReportLayout::kPageHeight)
                out << i;
        return out;
    }
    QList<Item> dayRules(int page) const
    {
        QList<Item> out;
        for (const Item& i : canvas.pages.at(page).items)
            if (i.kind == Item::Line && i.color == PdfReportLayout::ruleGrey())
                out << i;
        return out;
    }
    static QList<PDFRow> oneDay(int n, bool withBody)
    {
        QList<PDFRow> rows;
        for (int i = 0; i < n; ++i)
            rows << row("Mail", "Row " + QString::number(i), withBody ? "body" : "", at(2026, 3, 5, 23, 59, 59).addSecs(-i));
        return rows;
    }
};

void expectText(const Item* item, qreal x, qreal top, qreal width, qreal size, QFont::Weight weight)
{
    ASSERT_NE(item, nullptr);
    EXPECT_DOUBLE_EQ(item->rect.x, x) << item->text.toStdString();
    EXPECT_DOUBLE_EQ(item->top, top) << item->text.toStdString();
    EXPECT_NEAR(item->rect.width, width, 1e-9) << item->text.toStdString();
    EXPECT_DOUBLE_EQ(item->font.size, size) << item->text.toStdString();
    EXPECT_EQ(item->font.weight, weight) << item->text.toStdString();
}

} // namespace

TEST_F(PdfLayout, SummaryPage)
{
    QList<PDFRow> rows;
    rows << row("Mail", "a", "", at(2026, 3, 5, 9, 0, 0)) << row("Slack", "b", "", at(2026, 3, 5, 9, 1, 0))
         << row("Mail", "c", "", at(2026, 3, 5, 9, 2, 0));
    ASSERT_EQ(draw(rows), 2);
    const QStringList texts = canvas.texts(0);
    EXPECT_EQ(texts, (QStringList { "Brindlecast", "Notification Archive Export", "Generated: 5 March 2026, 14:07",
                         "Total notifications: 3", "Summary by App", "App", "Count", "%", "Mail", "2", "66.7%", "Slack",
                         "1", "33.3%", QStringLiteral("Brindlecast \u2014 Confidential"), "Page 1" }));
    expectText(canvas.findText(0, "Brindlecast"), 48, 774, 499, 26, QFont::Bold);
    expectText(canvas.findText(0, "Notification Archive Export"), 48, 742, 499, 15, QFont::Normal);
    expectText(canvas.findText(0, "Total notifications: 3"), 48, 695, 499, 10, QFont::Normal);
    expectText(canvas.findText(0, "Summary by App"), 48, 667, 499, 12, QFont::DemiBold);
    expectText(canvas.findText(0, "App"), 54, 645, 309.38, 9, QFont::Bold);
    expectText(canvas.findText(0, "Count"), 363.38, 645, 94.81, 9, QFont::Bold);
    expectText(canvas.findText(0, "%"), 458.19, 645, 94.81, 9, QFont::Bold);
    expectText(canvas.findText(0, "Mail"), 54, 626, 301.38, 9, QFont::Normal);
    ASSERT_NO_FATAL_FAILURE(expectText(canvas.findText(0, "66.7%"), 458.19, 626, 88.81, 9, QFont::Normal));
    EXPECT_EQ(canvas.findText(0, "66.7%")->color, PdfReportLayout::muted());
    expectText(canvas.findText(0, "Slack"), 54, 609, 301.38, 9, QFont::Normal);

    // The header bar and the zebra of the second row only.
    const QList<Item> fills = rowFills(0);
    ASSERT_EQ(fills.size(), 2);
    EXPECT_EQ(fills[0].rect, (PdfRect { 48, 629, 499, 20 }));
    EXPECT_EQ(fills[0].color, PdfReportLayout::headerBar());
    EXPECT_EQ(fills[1].rect, (PdfRect { 48, 595, 499, 17 }));
    EXPECT_EQ(fills[1].color, PdfReportLayout::zebra());

    // Footer on every page: the confidential line, the page number ending at x 547, the top rule.
    for (int p = 0; p < 2; ++p) {
        const auto& items = canvas.pages[p].items;
        ASSERT_GE(items.size(), 3);
        const Item& conf = items[items.size() - 3];
        const Item& number = items[items.size() - 2];
        const Item& rule = items.last();
        expectText(&conf, 48, 24, 299.4, 7.5, QFont::Normal);
        expectText(&number, 48, 24, 499, 7.5, QFont::Normal);
        EXPECT_EQ(number.text, "Page " + QString::number(p + 1));
        EXPECT_EQ(number.align, PdfAlign::right);
        EXPECT_EQ(rule.kind, Item::Line);
        EXPECT_EQ(rule.rect, (PdfRect { 48, 792, 547, 792 }));
        EXPECT_DOUBLE_EQ(rule.lineWidth, 0.5);
        EXPECT_EQ(rule.color, PdfReportLayout::accent());
        // Every page starts white.
        EXPECT_EQ(items.first().rect, (PdfRect { 0, 0, 595, 842 }));
        EXPECT_EQ(items.first().color, PdfReportLayout::white());
    }
}

TEST_F(PdfLayout, SummaryTableShowsTheThirtyLargestAppsOfTheTotal)
{
    QList<PDFRow> rows;
    // 31 apps: app k has k + 1 rows; the app with one row is left out.
    for (int k = 0; k < 31; ++k)
        for (int i = 0; i <= k; ++i)
            rows << row(QString("App %1").arg(k, 2, 10, QChar('0')), "t", "", at(2026, 3, 5, 8, 0, 0));
    draw(rows);
    const QStringList texts = canvas.texts(0);
    EXPECT_FALSE(texts.contains("App 00"));
    EXPECT_TRUE(texts.contains("App 01"));
    EXPECT_EQ(texts.indexOf("App 30"), 8); // the largest first
    double sum = 0;
    for (const QString& t : texts)
        if (t.endsWith(u'%') && t != "%")
            sum += t.chopped(1).toDouble();
    EXPECT_LT(sum, 100.0);
    // The 30th row's band ends at y 119, far above the footer.
    const QList<Item> fills = rowFills(0);
    ASSERT_FALSE(fills.isEmpty());
    EXPECT_EQ(fills.last().rect, (PdfRect { 48, 119, 499, 17 }));
    EXPECT_EQ(canvas.texts(0).filter(QRegularExpression("^App \\d\\d$")).size(), 30);
    EXPECT_EQ(PdfReportLayout::percentText(1, 1), "100.0%");
    EXPECT_EQ(PdfReportLayout::percentText(0, 0), "0.0%");
}

TEST_F(PdfLayout, CountsAreByDisplayName)
{
    const QList<QPair<QString, int>> counts = PdfReportLayout::appCounts({ row("Mail", "", "", {}), row("Chat", "", "", {}),
        row("Chat", "", "", {}), row("Mail ", "", "", {}), row("Mail", "", "", {}), row("Zed", "", "", {}) });
    EXPECT_EQ(counts, (QList<QPair<QString, int>> { { "Mail", 2 }, { "Chat", 2 }, { "Mail ", 1 }, { "Zed", 1 } }));
}

TEST_F(PdfLayout, EmptyReportHasTwoPages)
{
    ASSERT_EQ(draw({}), 2);
    EXPECT_TRUE(canvas.texts(0).contains("Total notifications: 0"));
    EXPECT_EQ(rowFills(0).size(), 1); // the header bar only
    EXPECT_EQ(canvas.texts(1), (QStringList { "Notification Log", "Sorted newest first, grouped by day.",
                                   QStringLiteral("Brindlecast \u2014 Confidential"), "Page 2" }));
    expectText(canvas.findText(1, "Notification Log"), 48, 786, 499, 14, QFont::DemiBold);
    expectText(canvas.findText(1, "Sorted newest first, grouped by day."), 48, 768, 499, 9, QFont::Normal);
}

TEST_F(PdfLayout, RowsPerPageAndBreaks)
{
    const struct {
        bool body;
        int firstPage;
        int laterPage;
    } cases[] = { { false, 31, 34 }, { true, 20, 22 } };
    for (const auto& c : cases) {
        canvas.pages.clear();
        const int total = c.firstPage + 2 * c.laterPage + 1;
        ASSERT_EQ(draw(oneDay(total, c.body)), 5) << c.body;
        EXPECT_EQ(rowsOn(1), c.firstPage);
        EXPECT_EQ(rowsOn(2), c.laterPage);
        EXPECT_EQ(rowsOn(3), c.laterPage);
        EXPECT_EQ(rowsOn(4), 1);
        const qreal h = c.body ? 32 : 21;
        // The first log page: headings, day header at cursor 36 (rule at y 744), rows from cursor 66.
        ASSERT_EQ(dayRules(1).size(), 1);
        EXPECT_EQ(dayRules(1)[0].rect, (PdfRect { 48, 744, 547, 744 }));
        for (int p = 1; p <= 4; ++p)
            ASSERT_FALSE(rowFills(p).isEmpty()) << p;
        EXPECT_EQ(rowFills(1).first().rect, (PdfRect { 48, 786 - 66 - h, 499, h }));
        // Continuation pages start at the very top, without a day header, and go on with the shading.
        for (int p = 2; p <= 4; ++p) {
            EXPECT_TRUE(dayRules(p).isEmpty());
            EXPECT_FALSE(canvas.texts(p).contains(QStringLiteral("2026-03-05  \u2014  %1 notifications").arg(total)));
            EXPECT_EQ(rowFills(p).first().rect, (PdfRect { 48, 786 - h, 499, h }));
        }
        EXPECT_EQ(rowFills(2).first().color, c.firstPage % 2 == 0 ? PdfReportLayout::white() : PdfReportLayout::zebra());
        // Every row stays above the footer line of y 48 - 4.
        for (int p = 1; p <= 4; ++p)
            for (const Item& f : rowFills(p))
                EXPECT_GE(f.rect.y, 48 + 4 - 1e-9);
    }
}

TEST_F(PdfLayout, DaysNewestFirstEachWithItsHeaderAndFreshShading)
{
    const QList<PDFRow> rows { row("A", "d1-1", "", at(2026, 3, 1, 9, 0, 0)), row("A", "d1-2", "", at(2026, 3, 1, 8, 0, 0)),
        row("A", "d1-3", "", at(2026, 3, 1, 7, 0, 0)), row("B", "d2-1", "body", at(2026, 3, 2, 9, 0, 0)),
        row("C", "", "", at(2026, 3, 3, 0, 0, 5)), row("C", "late", "", at(2026, 3, 2, 23, 59, 59)) };
    ASSERT_EQ(draw(rows), 2);
    QStringList order;
    for (const QString& t : canvas.texts(1))
        if (t.startsWith("2026-") || t.startsWith("d") || t == "late" || t == "(no title)")
            order << t;
    EXPECT_EQ(order, (QStringList { QStringLiteral("2026-03-03  \u2014  1 notification"), "(no title)",
                         QStringLiteral("2026-03-02  \u2014  2 notifications"), "d2-1", "late",
                         QStringLiteral("2026-03-01  \u2014  3 notifications"), "d1-1", "d1-2", "d1-3" }));
    // Shading restarts with each day: white, (zebra), then white for the next day.
    const QList<Item> fills = rowFills(1);
    ASSERT_EQ(fills.size(), 6);
    const QColor w = PdfReportLayout::white();
    const QColor z = PdfReportLayout::zebra();
    EXPECT_EQ(fills[0].color, w);
    EXPECT_EQ(fills[1].color, w);
    EXPECT_EQ(fills[2].color, z);
    EXPECT_EQ(fills[3].color, w);
    EXPECT_EQ(fills[4].color, z);
    EXPECT_EQ(fills[5].color, w);
    // Heights: 21 without a body, 32 with one.
    EXPECT_DOUBLE_EQ(fills[0].rect.height, 21);
    EXPECT_DOUBLE_EQ(fills[1].rect.height, 32);
    // Day headers follow 6 points under the previous cursor; texts 6 under the rule.
    const QList<Item> rules = dayRules(1);
    ASSERT_EQ(rules.size(), 3);
    EXPECT_DOUBLE_EQ(rules[0].rect.y, 786 - 42);
    EXPECT_DOUBLE_EQ(rules[1].rect.y, 786 - (66 + 21 + 6));
    expectText(canvas.findText(1, QStringLiteral("2026-03-02  \u2014  2 notifications")), 48, 786 - 99, 499, 11, QFont::DemiBold);
}

TEST_F(PdfLayout, ARowAndItsBadge)
{
    draw({ row("Slack", "Title", "Body", at(2026, 3, 5, 14, 7, 9)) });
    const qreal cursor = 66;
    ASSERT_NO_FATAL_FAILURE(expectText(canvas.findText(1, "14:07:09"), 52, 786 - cursor - 1, 52, 8, QFont::Normal));
    EXPECT_TRUE(canvas.findText(1, "14:07:09")->font.monospaced);
    const Item* badge = nullptr;
    for (const Item& i : canvas.pages[1].items)
        if (i.kind == Item::Rounded)
            badge = &i;
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->rect, (PdfRect { 108, 786 - cursor - 11, 41, 12 }));
    EXPECT_DOUBLE_EQ(badge->radius, 4);
    EXPECT_NEAR(badge->color.alphaF(), 0.12, 0.001);
    expectText(canvas.findText(1, "Slack"), 113, 786 - cursor - 1, 35, 7.5, QFont::Medium);
    const qreal t = 108 + 41 + 8;
    ASSERT_NO_FATAL_FAILURE(expectText(canvas.findText(1, "Title"), t, 786 - cursor - 1, 499 - (t - 48) - 4, 9, QFont::Medium));
    expectText(canvas.findText(1, "Body"), t, 786 - cursor - 14, 499 - (t - 48) - 4, 8.5, QFont::Normal);
    EXPECT_DOUBLE_EQ(canvas.findText(1, "Title")->rect.x + canvas.findText(1, "Title")->rect.width, 543);

    EXPECT_DOUBLE_EQ(PdfReportLayout::badgeWidth("Slack"), 41);
    EXPECT_DOUBLE_EQ(PdfReportLayout::badgeWidth(QString(19, u'x')), 6.2 * 19 + 10);
    EXPECT_DOUBLE_EQ(PdfReportLayout::badgeWidth(QString(20, u'x')), 130);
    EXPECT_DOUBLE_EQ(PdfReportLayout::badgeWidth(QString(100000, u'x')), 130);
    EXPECT_DOUBLE_EQ(PdfReportLayout::badgeWidth(""), 10);
    // Characters as the reader counts them: a letter with a combining mark, a family emoji.
    EXPECT_DOUBLE_EQ(PdfReportLayout::badgeWidth(QStringLiteral("e\u0301")), 16.2);
    EXPECT_DOUBLE_EQ(PdfReportLayout::badgeWidth(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")), 16.2);
}

TEST_F(PdfLayout, ADayHeaderThatDoesNotFitMovesToTheNextPage)
{
    // First day fills the first log page up to cursor 66 + 30 * 21 = 696; the header of the next
    // day would start at 696 + 6 and needs 32 points: 728 fits. With 31 rows (717) it does not.
    QList<PDFRow> rows = oneDay(31, false);
    rows << row("B", "next day", "", at(2026, 3, 4, 12, 0, 0));
    ASSERT_EQ(draw(rows), 3);
    EXPECT_EQ(rowsOn(1), 31);
    ASSERT_EQ(dayRules(2).size(), 1);
    EXPECT_EQ(dayRules(2)[0].rect, (PdfRect { 48, 780, 547, 780 }));
    expectText(canvas.findText(2, QStringLiteral("2026-03-04  \u2014  1 notification")), 48, 774, 499, 11, QFont::DemiBold);
    ASSERT_FALSE(rowFills(2).isEmpty());
    EXPECT_EQ(rowFills(2).first().rect, (PdfRect { 48, 786 - 30 - 21, 499, 21 }));

    canvas.pages.clear();
    rows = oneDay(30, false);
    rows << row("B", "next day", "", at(2026, 3, 4, 12, 0, 0));
    ASSERT_EQ(draw(rows), 3); // the header fits at 702, its row does not: the row moves alone
    EXPECT_EQ(dayRules(1).size(), 2);
    EXPECT_EQ(rowsOn(1), 30);
    EXPECT_EQ(rowsOn(2), 1);
    EXPECT_TRUE(dayRules(2).isEmpty());
}

// A day header needs 32 points below the cursor: at cursor 706 it ends exactly on the page's last
// usable line and stays; one point further down it moves to a new page.
TEST_F(PdfLayout, ADayHeaderAtTheEdgeOfThePage)
{
    const struct {
        int plain;    // rows without a body, then
        int withBody; // rows with one, all on the first day (which starts at cursor 66)
        qreal cursor; // where the first day ends
        bool moves;
    } cases[] = { { 30, 0, 696, false }, { 3, 18, 705, false }, { 0, 20, 706, false },
        { 29, 1, 707, true }, { 26, 3, 708, true }, { 31, 0, 717, true } };
    for (const auto& c : cases) {
        ASSERT_EQ(66 + 21 * c.plain + 32 * c.withBody, c.cursor) << c.plain << " " << c.withBody;
        canvas.pages.clear();
        QList<PDFRow> rows;
        for (int i = 0; i < c.plain + c.withBody; ++i)
            rows << row("Mail", "Row " + QString::number(i), i < c.plain ? "" : "body", at(2026, 3, 5, 23, 0, 0).addSecs(-i));
        rows << row("B", "next day", "", at(2026, 3, 4, 12, 0, 0));
        draw(rows);
        ASSERT_GE(canvas.pages.size(), 3) << c.cursor;
        EXPECT_EQ(rowsOn(1), c.plain + c.withBody) << c.cursor;
        const QString header = QStringLiteral("2026-03-04  \u2014  1 notification");
        if (c.moves) {
            ASSERT_EQ(dayRules(2).size(), 1) << c.cursor;
            EXPECT_EQ(dayRules(2)[0].rect, (PdfRect { 48, 780, 547, 780 })) << c.cursor;
            EXPECT_NE(canvas.findText(2, header), nullptr) << c.cursor;
            EXPECT_EQ(dayRules(1).size(), 1) << c.cursor;
        } else {
            // The header stays on the first log page, 6 points under the cursor; its row follows.
            ASSERT_EQ(dayRules(1).size(), 2) << c.cursor;
            EXPECT_DOUBLE_EQ(dayRules(1)[1].rect.y, 786 - (c.cursor + 6)) << c.cursor;
            EXPECT_NE(canvas.findText(1, header), nullptr) << c.cursor;
            EXPECT_TRUE(dayRules(2).isEmpty()) << c.cursor;
        }
    }
}

// "%.1f" as printf writes it: the double's exact binary value rounded to one decimal, ties to
// even (1 of 16 is 6.25 exactly and gives "6.2%"), with a full stop whatever the process locale.
TEST(PdfPercent, WrittenAsPrintfWritesOneDecimalInTheCLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A decimal comma in the process locale must not reach the report (when the locale exists).
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(c, locale_t(nullptr));
    int differing = 0;
    QStringList examples;
    for (int total = 0; total <= 400; ++total) {
        for (int count = 0; count <= total; ++count) {
            char expected[32];
            const locale_t previous = ::uselocale(c);
            std::snprintf(expected, sizeof expected, "%.1f%%", double(count) / double(std::max(total, 1)) * 100.0);
            ::uselocale(previous);
            const QString got = PdfReportLayout::percentText(count, total);
            if (got != QLatin1String(expected)) {
                ++differing;
                if (examples.size() < 5)
                    examples << QStringLiteral("%1/%2: %3 not %4").arg(count).arg(total).arg(got, QLatin1String(expected));
            }
        }
    }
    ::freelocale(c);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(differing, 0) << examples.join("; ").toStdString();
    const struct {
        int count;
        qsizetype total;
        const char* text;
    } cases[] = { { 1, 16, "6.2%" }, { 3, 16, "18.8%" }, { 1, 3, "33.3%" }, { 2, 3, "66.7%" }, { 1, 1, "100.0%" },
        { 0, 0, "0.0%" }, { 1, 8, "12.5%" }, { 1, 80, "1.2%" }, { 3, 80, "3.8%" } };
    for (const auto& k : cases)
        EXPECT_EQ(PdfReportLayout::percentText(k.count, k.total), QLatin1String(k.text)) << k.count << "/" << k.total;
}
