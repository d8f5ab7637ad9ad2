#pragma once
// The PDF report's bytes: an A4 document built whole in memory, the summary page followed by the
// log pages.

#include "export/PdfReportLayout.h"
#include "store/CapturedNotification.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <optional>

namespace bc {

class ExportDates;
struct ExportPrivacy;

class PdfReportWriter {
public:
    // The report's rows in the order given, title and body masked where they are hidden.
    static QList<PDFRow> rows(const QList<CapturedNotification>& notifications, bool includePrivate,
        const ExportPrivacy& privacy);
    // The document, or nothing when it could not be rendered. `pages` receives the page count.
    static std::optional<QByteArray> render(const QList<PDFRow>& rows, ExportDates& dates, const QDateTime& generatedAt,
        int* pages = nullptr);
};

} // namespace bc
