#include "export/ExportManager.h"

#include "export/CsvWriter.h"
#include "export/ExportDates.h"
#include "export/PdfReportWriter.h"
#include "export/TextReportWriter.h"
#include "platform/L10n.h"
#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/SavePanel.h"
#include "platform/Shared.h"

#include <QDateTime>

namespace bc {

namespace {

// Writes the file whole and private; on failure the message is the key's text with the system's
// description of the error.
ExportResult writeWhole(const QString& destination, const QByteArray& bytes, const char* failureKey)
{
    QString error;
    if (!PrivateFile::write(destination, bytes, &error))
        return ExportResult::failure(L10n::format(QString::fromLatin1(failureKey), error));
    return ExportResult::success(destination);
}

// An export never takes the place of the archive or of a file SQLite keeps beside it: the
// destination is refused under any name that leads there, before anything is written.
std::optional<ExportResult> refusal(const QString& destination)
{
    if (!paths::isDatabaseFile(paths::archiveDatabase(), destination))
        return std::nullopt;
    return ExportResult::failure(L10n::text(QStringLiteral("export.error.liveArchive")));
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
    if (auto refused = refusal(destination))
        return *refused;
    ExportDates dates;
    const QByteArray bytes
        = TextReportWriter::build(notifications, includePrivate, privacy, dates, QDateTime::currentDateTime());
    return writeWhole(destination, bytes, "export.error.txt");
}

ExportResult ExportManager::exportCSV(const QList<CapturedNotification>& notifications, bool includePrivate,
    const QString& destination, const ExportPrivacy& privacy)
{
    if (auto refused = refusal(destination))
        return *refused;
    ExportDates dates;
    return writeWhole(destination, CsvWriter::build(notifications, includePrivate, privacy, dates), "export.error.csv");
}

ExportResult ExportManager::exportPDF(const QList<CapturedNotification>& notifications, bool includePrivate,
    const QString& destination, const ExportPrivacy& privacy)
{
    if (auto refused = refusal(destination))
        return *refused;
    ExportDates dates;
    const auto bytes = PdfReportWriter::render(PdfReportWriter::rows(notifications, includePrivate, privacy), dates,
        QDateTime::currentDateTime());
    if (!bytes || !PrivateFile::write(destination, *bytes))
        return ExportResult::failure(L10n::text(QStringLiteral("export.error.pdf")));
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
    return exportPDF(notifications, includePrivate, destination, privacy);
}

std::optional<QString> ExportManager::chooseDestination(ExportFormat format, QWidget* parent)
{
    SaveRequest request;
    request.title = L10n::format(QStringLiteral("export.panel.title"), ExportFormats::rawValue(format));
    request.proposedName = defaultFileName(format);
    request.acceptLabel = L10n::text(QStringLiteral("export.panel.prompt"));
    const QString path = SavePanel::shared().chooseSaveLocation(parent, request);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QString ExportManager::defaultFileName(ExportFormat format, const QDate& day, const QLocale& locale)
{
    return QStringLiteral("Brindlecast_") + locale.toString(day, QStringLiteral("yyyy-MM-dd")) + u'.'
        + ExportFormats::fileExtension(format);
}

QString ExportManager::csvEscape(const QString& field) { return CsvWriter::escape(field); }

} // namespace bc
