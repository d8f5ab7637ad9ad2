#include "export/PdfReportWriter.h"

#include "export/ExportDates.h"
#include "export/ExportPrivacy.h"
#include "export/PdfPainterCanvas.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace bc {

QList<PDFRow> PdfReportWriter::rows(const QList<CapturedNotification>& notifications, bool includePrivate,
    const ExportPrivacy& privacy)
{
    QList<PDFRow> out;
    out.reserve(notifications.size());
    const QString hidden = ExportPrivacy::hiddenText();
    for (const CapturedNotification& n : notifications) {
        const bool mask = privacy.masks(n.appBundleId, includePrivate);
        out.append({ n.timestamp, n.appName, mask ? hidden : n.title, mask ? hidden : n.body });
    }
    return out;
}

std::optional<QByteArray> PdfReportWriter::render(const QList<PDFRow>& rows, ExportDates& dates,
    const QDateTime& generatedAt, int* pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    int pageCount = 0;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
            QPageLayout::Point));
        writer.setCreator(QString());
        writer.setTitle(QString());
        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        PdfPainterCanvas canvas(writer, painter);
        PdfReportLayout layout(canvas, dates);
        pageCount = layout.draw(rows, dates.pdfReportStamp(generatedAt));
        if (!painter.end())
            return std::nullopt;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    if (pages)
        *pages = pageCount;
    return bytes;
}

} // namespace bc
