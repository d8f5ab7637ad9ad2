#pragma once
// The three kinds of export file, in the order the sheet shows their cards. The raw value is
// also the name the user sees on the card, in the save panel's title and on the Export button;
// it is never translated.

#include <QString>
#include <array>
#include <optional>

namespace bc {

enum class ExportFormat { txt, csv, pdf };

class ExportFormats {
public:
    static const std::array<ExportFormat, 3>& all();
    // "Text", "CSV", "PDF Report".
    static QString rawValue(ExportFormat format);
    // Exactly one of the three raw values (case and wording must match); nothing otherwise.
    static std::optional<ExportFormat> fromRawValue(const QString& raw);
    // "txt", "csv", "pdf".
    static QString fileExtension(ExportFormat format);
};

} // namespace bc
