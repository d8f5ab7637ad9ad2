#pragma once
// The PDF report: an A4 document, the summary page followed by the log pages, written to a device
// page by page as it is drawn.

#include "export/PdfReportLayout.h"
#include "store/CapturedNotification.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <optional>

class QIODevice;

namespace bc {

class ExportDates;
struct ExportPrivacy;

class PdfReportWriter {
public:
    // The report's rows in the order given, title and body masked where they are hidden.
    static QList<PDFRow> rows(const QList<CapturedNotification>& notifications, bool includePrivate,
        const ExportPrivacy& privacy);
    // Writes the document to the open device; false when it could not be rendered or written.
    // `pages` receives the page count.
    static bool render(QIODevice& device, const QList<PDFRow>& rows, ExportDates& dates, const QDateTime& generatedAt,
        int* pages = nullptr);
    // The document's bytes, or nothing when it could not be rendered.
    static std::optional<QByteArray> render(const QList<PDFRow>& rows, ExportDates& dates, const QDateTime& generatedAt,
        int* pages = nullptr);
};

} // namespace bc
