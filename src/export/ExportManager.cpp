/*
 * Implements the export writers over a private file that replaces the destination only on commit,
 * along with the save-panel request, the refusal messages and the default file name. The text and
 * CSV writers stream through writeInPieces, which hands them a sink that appends to the file. The
 * PDF writer renders onto the file's device instead and reports one fixed message on any failure.
 * exportAs picks the writer by format, and the shared instance comes from SharedInstance and can
 * be replaced through setShared.
 */
#include "export/ExportManager.h"

#include "export/CsvWriter.h"
#include "export/ExportDates.h"
#include "export/PdfReportWriter.h"
#include "export/TextReportWriter.h"
#include "platform/L10n.h"
#include "platform/PrivateFile.h"
#include "platform/SavePanel.h"
#include "platform/Shared.h"

#include <QDateTime>
#include <functional>

namespace bc {

namespace {

// Writes the file private and piece by piece into a temporary file beside the destination, which
// takes the destination's place once complete. On failure the message is the key's text with the
// system's description of the error; a destination that is one of the program's own files is
// refused with its own message, and nothing is written.
ExportResult writeInPieces(const QString& destination, const char* failureKey,
    const std::function<bool(const ExportSink&)>& writer)
{
    PrivateFile file(destination);
    // The sink captures the file by reference, so it may only be called while writeInPieces runs;
    // each call appends one piece and reports whether that append succeeded.
    const ExportSink sink = [&file](QByteArrayView bytes) { return file.append(bytes); };
    // Short-circuits: a failed open skips the writer, and a failed writer skips the commit, so an
    // incomplete file never takes the destination's place.
    if (!file.open() || !writer(sink) || !file.commit()) {
        // A refusal of one of the program's own files wins over the generic error text, whichever
        // step failed.
        if (file.refusal() != OwnFile::none)
            return ExportResult::failure(ExportManager::refusalMessage(file.refusal()));
        return ExportResult::failure(L10n::format(QString::fromLatin1(failureKey), file.errorString()));
    }
    return ExportResult::success(destination);
}

} // namespace

ExportManager& ExportManager::shared()
{
    return SharedInstance<ExportManager>::get([] { return std::make_unique<ExportManager>(); });
}

void ExportManager::setShared(std::unique_ptr<ExportManager> instance)
{
    SharedInstance<ExportManager>::set(std::move(instance));
}

ExportResult ExportManager::exportText(const QList<CapturedNotification>& notifications, bool includePrivate,
    const QString& destination, const ExportPrivacy& privacy)
{
    ExportDates dates;
    // The report's timestamp is taken once, before writing starts, and passed into the writer.
    const QDateTime now = QDateTime::currentDateTime();
    return writeInPieces(destination, "export.error.txt", [&](const ExportSink& sink) {
        return TextReportWriter::write(sink, notifications, includePrivate, privacy, dates, now);
    });
}

ExportResult ExportManager::exportCSV(const QList<CapturedNotification>& notifications, bool includePrivate,
    const QString& destination, const ExportPrivacy& privacy)
{
    ExportDates dates;
    return writeInPieces(destination, "export.error.csv", [&](const ExportSink& sink) {
        return CsvWriter::write(sink, notifications, includePrivate, privacy, dates);
    });
}

ExportResult ExportManager::exportPDF(const QList<CapturedNotification>& notifications, bool includePrivate,
    const QString& destination, const ExportPrivacy& privacy)
{
    ExportDates dates;
    // Unlike the other writers, the PDF is rendered onto the file's device in one call, after the
    // rows are built from the list, the include choice and the privacy settings.
    PrivateFile file(destination);
    if (!file.open()
        || !PdfReportWriter::render(file.device(), PdfReportWriter::rows(notifications, includePrivate, privacy), dates,
            QDateTime::currentDateTime())
        || !file.commit()) {
        if (file.refusal() != OwnFile::none)
            return ExportResult::failure(refusalMessage(file.refusal()));
        // The PDF failure message carries no system error text.
        return ExportResult::failure(L10n::text(QStringLiteral("export.error.pdf")));
    }
    return ExportResult::success(destination);
}

ExportResult ExportManager::exportAs(ExportFormat format, const QList<CapturedNotification>& notifications,
    bool includePrivate, const QString& destination, const ExportPrivacy& privacy)
{
    switch (format) {
    case ExportFormat::txt:
        return exportText(notifications, includePrivate, destination, privacy);
    case ExportFormat::csv:
        return exportCSV(notifications, includePrivate, destination, privacy);
    case ExportFormat::pdf:
        break;
    }
    // pdf, and any value outside the enumerators, goes to the PDF writer.
    return exportPDF(notifications, includePrivate, destination, privacy);
}

SaveChoice ExportManager::chooseDestination(ExportFormat format, QWidget* parent)
{
    SaveRequest request;
    request.title = L10n::format(QStringLiteral("export.panel.title"), ExportFormats::rawValue(format));
    request.proposedName = defaultFileName(format);
    request.acceptLabel = L10n::text(QStringLiteral("export.panel.prompt"));
    return SavePanel::shared().choose(parent, request);
}

QString ExportManager::refusalMessage(SaveChoice::Refusal refusal)
{
    switch (refusal) {
    case SaveChoice::Refusal::none:
        break;
    case SaveChoice::Refusal::archive:
        return L10n::text(QStringLiteral("export.error.liveArchive"));
    case SaveChoice::Refusal::settings:
        return L10n::text(QStringLiteral("export.error.settingsFile"));
    }
    // none has no message and yields an empty string.
    return {};
}

QString ExportManager::defaultFileName(ExportFormat format, const QDate& day, const QLocale& locale)
{
    // The day is written year-month-day with zero padding, so 5 March 2026 with pdf gives
    // Brindlecast_2026-03-05.pdf.
    return QStringLiteral("Brindlecast_") + locale.toString(day, QStringLiteral("yyyy-MM-dd")) + u'.'
        + ExportFormats::fileExtension(format);
}

QString ExportManager::csvEscape(const QString& field) { return CsvWriter::escape(field); }

} // namespace bc
