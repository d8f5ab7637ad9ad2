#pragma once
// Where everything of the PDF report goes. Page 1 is the summary: title block, totals and the
// table of the 30 apps with the most rows. The log pages follow: every row grouped by day,
// newest day first, with a day header, zebra rows, the time, an app badge, the title and the
// first line of the body. Every page ends with the same footer and top rule.
//
// Positions on a log page are kept as a cursor measured downwards from y = 786; its usable part
// ends at cursor 738 (y 48), above the footer.

#include "export/PdfCanvas.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace bc {

class ExportDates;

// One row of the report, title and body already masked.
struct PDFRow {
    QDateTime timestamp;
    QString appName;
    QString title;
    QString body;
};

class PdfReportLayout {
public:
    static constexpr qreal kPageWidth = 595;
    static constexpr qreal kPageHeight = 842;
    static constexpr qreal kLeft = 48;
    static constexpr qreal kContentWidth = 499;
    static constexpr qreal kCursorOrigin = 786;
    static constexpr qreal kCursorEnd = 738;
    static constexpr int kSummaryRows = 30;

    // The report's colours.
    static QColor ink();
    static QColor tableText();
    static QColor muted();
    static QColor accent();
    static QColor ruleGrey();
    static QColor zebra();
    static QColor headerBar();
    static QColor white();

    PdfReportLayout(PdfCanvas& canvas, ExportDates& dates);

    // Draws the whole report; returns the number of pages.
    int draw(const QList<PDFRow>& rows, const QString& generationStamp);

    // Rows per display name, most first; equal counts in the order the names first appear.
    static QList<QPair<QString, int>> appCounts(const QList<PDFRow>& rows);
    // Width of a row's app badge: 6.2 points per character (as the reader counts characters)
    // plus 10, at most 130.
    static qreal badgeWidth(const QString& appName);
    // "12.5%": the share as printf's "%.1f" writes it in the C locale (1 of 16 is "6.2%"), with a
    // full stop whatever the locale.
    static QString percentText(int count, qsizetype total);

private:
    void beginPage();
    void finishPage();
    void drawSummaryPage(const QList<PDFRow>& rows, const QString& generationStamp);
    void drawLogPages(const QList<PDFRow>& rows);
    qreal yAt(qreal cursor) const { return kCursorOrigin - cursor; }

    PdfCanvas& m_canvas;
    ExportDates& m_dates;
    int m_page = 0;
};

} // namespace bc
