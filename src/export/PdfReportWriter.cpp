/*
 * Turns captured notifications into report rows and renders them as an A4 PDF through QPdfWriter,
 * drawing with a PdfPainterCanvas onto a PdfTailRecorder that wraps the caller's device. When any
 * row holds a character beyond U+FFFF, the canvas logs the glyphs it draws. The recorder also
 * keeps the bytes written while the painter ends, and pdfmaps::completion turns those bytes into
 * an update appended after the document. The byte-array overload runs the device overload over a
 * QBuffer.
 */
#include "export/PdfReportWriter.h"

#include "export/ExportDates.h"
#include "export/ExportPrivacy.h"
#include "export/PdfGlyphLog.h"
#include "export/PdfPainterCanvas.h"
#include "export/PdfUnicodeMaps.h"

#include <QBuffer>
#include <QFileDevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace bc {

QList<PDFRow> PdfReportWriter::rows(const QList<CapturedNotification>& notifications, bool includePrivate,
    const ExportPrivacy& privacy)
{
    QList<PDFRow> out;
    out.reserve(notifications.size());
    const QString hidden = ExportPrivacy::hiddenText();
    // Masking is decided per notification from its bundle id; the app name is never masked, so
    // masked rows still show which app they came from.
    for (const CapturedNotification& n : notifications) {
        const bool mask = privacy.masks(n.appBundleId, includePrivate);
        out.append({ n.timestamp, n.appName, mask ? hidden : n.title, mask ? hidden : n.body });
    }
    return out;
}

bool PdfReportWriter::render(QIODevice& device, const QList<PDFRow>& rows, ExportDates& dates,
    const QDateTime& generatedAt, int* pages)
{
    // The starting position lets the final check tell whether the render wrote anything to the
    // device.
    const qint64 start = device.pos();
    // Qt's character maps leave out characters beyond U+FFFF: where the rows hold any, the glyphs
    // drawn are logged and the maps completed once the document is written.
    const bool completeMaps = std::any_of(rows.cbegin(), rows.cend(), [](const PDFRow& r) {
        return PdfGlyphLog::beyondBasicPlane(r.appName) || PdfGlyphLog::beyondBasicPlane(r.title)
            || PdfGlyphLog::beyondBasicPlane(r.body);
    });
    PdfGlyphLog glyphs;
    PdfTailRecorder recorder(device);
    recorder.open(QIODevice::WriteOnly);
    int pageCount = 0;
    {
        // The writer and painter live in this scope so they are gone before the update is appended
        // after everything they wrote.
        QPdfWriter writer(&recorder);
        // At 72 dpi with zero margins, one painter unit is one PDF point, matching the point
        // coordinates the layout draws with.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
            QPageLayout::Point));
        writer.setCreator(QString());
        writer.setTitle(QString());
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        PdfPainterCanvas canvas(writer, painter);
        if (completeMaps)
            canvas.logGlyphs(&glyphs);
        PdfReportLayout layout(canvas, dates);
        pageCount = layout.draw(rows, dates.pdfReportStamp(generatedAt));
        // The fonts, their maps and the trailer are written as the document ends.
        if (completeMaps)
            recorder.startRecording();
        if (!painter.end())
            return false;
    }
    if (completeMaps) {
        // An empty completion means there was nothing to add, or the maps Qt wrote disagreed with
        // the log; in both cases the document as written stays complete.
        const QByteArray completion = pdfmaps::completion(recorder.tail(), recorder.tailOffset(), glyphs);
        // A short write would leave a partial update at the end of the file, so it counts as
        // failure.
        if (!completion.isEmpty() && recorder.write(completion) != completion.size())
            return false;
    }
    // The writer says nothing of a device that failed under it: the device does.
    if (!device.isOpen() || device.pos() <= start)
        return false;
    // A file device that reports an error, such as a full disk, fails the export even when some
    // bytes did reach it.
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && file->error() != QFileDevice::NoError)
        return false;
    if (pages)
        *pages = pageCount;
    return true;
}

std::optional<QByteArray> PdfReportWriter::render(const QList<PDFRow>& rows, ExportDates& dates,
    const QDateTime& generatedAt, int* pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // On any failure the partly filled bytes are dropped and nothing is returned.
    if (!buffer.open(QIODevice::WriteOnly) || !render(buffer, rows, dates, generatedAt, pages))
        return std::nullopt;
    buffer.close();
    return bytes;
}

} // namespace bc
