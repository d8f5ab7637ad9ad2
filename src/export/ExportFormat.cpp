/*
 * Maps each export format to its raw display name and its file extension, and maps a raw name back
 * to its format by scanning all formats.
 */
#include "export/ExportFormat.h"

namespace bc {

const std::array<ExportFormat, 3>& ExportFormats::all()
{
    static const std::array<ExportFormat, 3> formats { ExportFormat::txt, ExportFormat::csv, ExportFormat::pdf };
    return formats;
}

QString ExportFormats::rawValue(ExportFormat format)
{
    switch (format) {
    case ExportFormat::txt:
        return QStringLiteral("Text");
    case ExportFormat::csv:
        return QStringLiteral("CSV");
    case ExportFormat::pdf:
        // pdf breaks out to the final return, which also covers any value outside the enumerators.
        break;
    }
    return QStringLiteral("PDF Report");
}

std::optional<ExportFormat> ExportFormats::fromRawValue(const QString& raw)
{
    // Linear search with an exact, case-sensitive comparison, so an unknown or differently cased
    // name yields nullopt.
    for (ExportFormat f : all())
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

QString ExportFormats::fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::txt:
        return QStringLiteral("txt");
    case ExportFormat::csv:
        return QStringLiteral("csv");
    case ExportFormat::pdf:
        break;
    }
    return QStringLiteral("pdf");
}

} // namespace bc
