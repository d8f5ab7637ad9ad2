/*
 * Lays out the PDF report on a PdfCanvas: first a summary page with a title block and a table of
 * counts per app, then log pages that list the rows grouped by day. draw resets the page counter
 * and runs both parts in that order. Every page is opened by beginPage, which counts it and paints
 * it white, and closed by finishPage, which adds the footer and the accent rule, so the two calls
 * must always come in pairs. Log entries advance a cursor that yAt turns into a canvas y, and a
 * new page starts whenever the next block would pass kCursorEnd.
 */
#include "export/PdfReportLayout.h"

#include "export/DayGroups.h"
#include "export/ExportDates.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <charconv>

namespace bc {

namespace {

QColor grey(qreal level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

const PdfFont kFooterFont { 7.5, QFont::Normal, false };

} // namespace

QColor PdfReportLayout::ink() { return grey(0.10); }
QColor PdfReportLayout::tableText() { return grey(0.20); }
QColor PdfReportLayout::muted() { return grey(0.55); }
QColor PdfReportLayout::accent() { return QColor::fromRgbF(0.0f, 122.0f / 255.0f, 1.0f); }
QColor PdfReportLayout::ruleGrey() { return grey(0.85); }
QColor PdfReportLayout::zebra() { return grey(0.96); }
QColor PdfReportLayout::headerBar() { return grey(0.14); }
QColor PdfReportLayout::white() { return grey(1.0); }

PdfReportLayout::PdfReportLayout(PdfCanvas& canvas, ExportDates& dates) : m_canvas(canvas), m_dates(dates) {}

// Counts rows per app name in order of first appearance, using place to find each name's entry,
// then sorts by count, highest first. The sort is stable, so apps with equal counts keep their
// first-seen order: rows A, B, A, C give (A,2), (B,1), (C,1).
QList<QPair<QString, int>> PdfReportLayout::appCounts(const QList<PDFRow>& rows)
{
    QList<QPair<QString, int>> counts;
    QHash<QString, qsizetype> place;
    for (const PDFRow& row : rows) {
        auto it = place.constFind(row.appName);
        if (it == place.constEnd()) {
            place.insert(row.appName, counts.size());
            counts.append({ row.appName, 1 });
        } else {
            ++counts[*it].second;
        }
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return counts;
}

qreal PdfReportLayout::badgeWidth(const QString& appName)
{
    // Only the first 20 characters matter: from there on the badge has its widest size. The
    // finder analyses all the text it is given, and a name can be any length: it gets a prefix
    // that holds 20 characters of any real script or emoji (never half a surrogate pair).
    constexpr int kWidest = 20;
    constexpr qsizetype kExamined = 512;
    qsizetype length = std::min(appName.size(), kExamined);
    if (length < appName.size() && length > 0 && appName.at(length - 1).isHighSurrogate())
        --length;
    int n = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(appName).left(length));
    // n counts grapheme clusters up to 20; toNextBoundary returns -1 at the end of the text, which
    // stops the loop, and an empty name gives 0.
    while (n < kWidest && finder.toNextBoundary() > 0)
        ++n;
    // Each cluster adds 6.2 points to a base of 10: 5 clusters give 41, and 20 clusters give 134,
    // which the cap cuts to 130.
    return std::min(6.2 * n + 10, 130.0);
}

QString PdfReportLayout::percentText(int count, qsizetype total)
{
    // std::to_chars writes what printf's "%.1f" writes in the C locale: the double's exact value
    // rounded to one decimal, ties to even (6.25 gives "6.2"), never with a decimal comma. It
    // reads no locale, so no thread can change its output.
    const double percent = double(count) / double(std::max<qsizetype>(total, 1)) * 100.0;
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 1).ptr;
    return QString::fromLatin1(digits, end - digits) + u'%';
}

void PdfReportLayout::beginPage()
{
    // The counter goes up before the page exists, so finishPage prints the number of the page it
    // is closing.
    ++m_page;
    m_canvas.beginPage();
    m_canvas.fillRect({ 0, 0, kPageWidth, kPageHeight }, white());
}

void PdfReportLayout::finishPage()
{
    // The left footer text is limited to 60% of the width, and the page number is right-aligned on
    // the same line.
    m_canvas.text(QStringLiteral("Brindlecast \u2014 Confidential"), kFooterFont, muted(), kLeft, 24, kContentWidth * 0.6);
    m_canvas.text(QStringLiteral("Page ") + QString::number(m_page), kFooterFont, muted(), kLeft, 24, kContentWidth,
        PdfAlign::right);
    m_canvas.strokeLine(kLeft, 792, kLeft + kContentWidth, 792, 0.5, accent());
    m_canvas.endPage();
}

int PdfReportLayout::draw(const QList<PDFRow>& rows, const QString& generationStamp)
{
    // Resetting the counter means each draw numbers its pages from 1, even when the same layout
    // draws more than once.
    m_page = 0;
    drawSummaryPage(rows, generationStamp);
    drawLogPages(rows);
    return m_page;
}

void PdfReportLayout::drawSummaryPage(const QList<PDFRow>& rows, const QString& generationStamp)
{
    beginPage();
    const qreal w = kContentWidth;
    // These tops are page y values that grow upwards, so the title at 774 sits above the subtitle
    // at 742 and the rule at 720.
    m_canvas.text(QStringLiteral("Brindlecast"), { 26, QFont::Bold }, ink(), kLeft, 774, w);
    m_canvas.text(QStringLiteral("Notification Archive Export"), { 15, QFont::Normal }, accent(), kLeft, 742, w);
    m_canvas.strokeLine(kLeft, 720, kLeft + w, 720, 1.5, accent());
    m_canvas.text(QStringLiteral("Generated: ") + generationStamp, { 10, QFont::Normal }, muted(), kLeft, 710, w);
    m_canvas.text(QStringLiteral("Total notifications: ") + QString::number(rows.size()), { 10, QFont::Normal }, muted(),
        kLeft, 695, w);
    m_canvas.text(QStringLiteral("Summary by App"), { 12, QFont::DemiBold }, ink(), kLeft, 667, w);

    // The table: App 62 %, Count 19 %, % 19 % of the column, starting 6 points inside it.
    const qreal appX = kLeft + 6;
    const qreal appW = w * 0.62;
    const qreal countX = appX + appW;
    const qreal countW = w * 0.19;
    const qreal pctX = countX + countW;
    const qreal pctW = w * 0.19;
    // The dark header bar spans y 629 to 649, behind the header texts whose tops are at 645.
    m_canvas.fillRect({ kLeft, 629, w, 20 }, headerBar());
    const PdfFont headerFont { 9, QFont::Bold };
    m_canvas.text(QStringLiteral("App"), headerFont, white(), appX, 645, appW);
    m_canvas.text(QStringLiteral("Count"), headerFont, white(), countX, 645, countW);
    m_canvas.text(QStringLiteral("%"), headerFont, white(), pctX, 645, pctW);

    const QList<QPair<QString, int>> counts = appCounts(rows);
    const PdfFont cellFont { 9, QFont::Normal };
    // Rows start at cursor 157 and each one adds 17. Only the first kSummaryRows apps get a row,
    // so any further apps are left out of the table.
    qreal cursor = 157;
    for (qsizetype i = 0; i < std::min<qsizetype>(counts.size(), kSummaryRows); ++i) {
        const qreal next = cursor + 17;
        // Every second row gets a band whose bottom sits at yAt(next), covering the 17 points from
        // cursor down to next.
        if (i % 2 == 1)
            m_canvas.fillRect({ kLeft, yAt(next), w, 17 }, zebra());
        const qreal top = yAt(cursor) - 3;
        m_canvas.text(counts[i].first, cellFont, tableText(), appX, top, appW - 8);
        m_canvas.text(QString::number(counts[i].second), cellFont, tableText(), countX, top, countW - 6);
        m_canvas.text(percentText(counts[i].second, rows.size()), cellFont, muted(), pctX, top, pctW - 6);
        cursor = next;
    }
    finishPage();
}

void PdfReportLayout::drawLogPages(const QList<PDFRow>& rows)
{
    // The day groups hold indices into rows, which each row below reads back through rows.at.
    const QList<DayGroup> days = DayGroups::of(rows, m_dates);

    beginPage();
    m_canvas.text(QStringLiteral("Notification Log"), { 14, QFont::DemiBold }, ink(), kLeft, 786, kContentWidth);
    m_canvas.text(QStringLiteral("Sorted newest first, grouped by day."), { 9, QFont::Normal }, muted(), kLeft, 768,
        kContentWidth);
    // The cursor starts at 36, below the two heading lines drawn above.
    qreal cursor = 36;

    const PdfFont timeFont { 8, QFont::Normal, true };
    const PdfFont badgeFont { 7.5, QFont::Medium };
    const PdfFont titleFont { 9, QFont::Medium };
    const PdfFont bodyFont { 8.5, QFont::Normal };
    QColor badgeFill = accent();
    badgeFill.setAlphaF(0.12f);
    const QString noTitle = QStringLiteral("(no title)");

    for (const DayGroup& day : days) {
        qreal r;
        // A day header needs 32 points. If it would pass kCursorEnd, the page is closed and the
        // header starts at cursor 6 on a new page; otherwise it starts 6 below the previous
        // content.
        if (cursor + 32 > kCursorEnd) {
            finishPage();
            beginPage();
            r = 6;
        } else {
            r = cursor + 6;
        }
        m_canvas.strokeLine(kLeft, yAt(r), kLeft + kContentWidth, yAt(r), 0.5, ruleGrey());
        m_canvas.text(day.key + QStringLiteral("  \u2014  ") + DayGroups::countText(day.indices.size()),
            { 11, QFont::DemiBold }, ink(), kLeft, yAt(r + 6), kContentWidth);
        // The entries begin 24 points below the day's rule, which leaves room for the day heading.
        cursor = r + 24;

        int index = 0; // the shading starts again with every day
        for (qsizetype i : day.indices) {
            const PDFRow& row = rows.at(i);
            // An entry with a body needs 32 points for its second line, otherwise 21. If the entry
            // plus 4 points would pass kCursorEnd, it moves to a new page, and there the day
            // header is not repeated.
            const qreal h = row.body.isEmpty() ? 21 : 32;
            if (cursor + h + 4 > kCursorEnd) {
                finishPage();
                beginPage();
                cursor = 0;
            }
            m_canvas.fillRect({ kLeft, yAt(cursor + h), kContentWidth, h }, index % 2 == 0 ? white() : zebra());
            const qreal top = yAt(cursor) - 1;
            // The time column starts at x 52 and is 52 wide, ending just before the badge at 108.
            // The title then starts 8 points past the badge, so a badge 41 wide puts the title at
            // 157.
            m_canvas.text(m_dates.timeOfDay(row.timestamp), timeFont, muted(), 52, top, 52);
            const qreal bw = badgeWidth(row.appName);
            // The badge is 12 high with its bottom 11 below the entry's top; its text is inset 5
            // points and is 6 points narrower than the badge.
            m_canvas.fillRoundedRect({ 108, yAt(cursor) - 11, bw, 12 }, 4, badgeFill);
            m_canvas.text(row.appName, badgeFont, accent(), 113, top, bw - 6);
            const qreal t = 108 + bw + 8;
            const qreal titleW = kContentWidth - (t - kLeft) - 4;
            m_canvas.text(row.title.isEmpty() ? noTitle : row.title, titleFont, tableText(), t, top, titleW);
            // The body is a second line, 14 points below the entry's top, in the same column and
            // width as the title.
            if (!row.body.isEmpty())
                m_canvas.text(row.body, bodyFont, muted(), t, yAt(cursor) - 14, titleW);
            ++index;
            cursor += h;
        }
    }
    // Closes the last log page, which is still open after the final entry.
    finishPage();
}

} // namespace bc
