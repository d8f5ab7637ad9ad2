/*
 * Builds the exporting help page: an introduction, one icon row per export format (CSV, XLSX,
 * PDF), then headed paragraphs on privacy, file naming and spreadsheets. Every text goes through a
 * key, so each one shows up in usedKeys.
 */
#include "help/ExportingSection.h"

namespace bc {

ExportingSection::ExportingSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.exporting.title");
    addParagraph("help.exporting.p.intro");
    addHeading("help.exporting.h.formats");
    addRow("tablecells", ui::Tint::green, "help.exporting.format.csv.title", "help.exporting.format.csv.desc");
    addRow("tablecells.fill", ui::Tint::blue, "help.exporting.format.xlsx.title", "help.exporting.format.xlsx.desc");
    addRow("doc.richtext.fill", ui::Tint::red, "help.exporting.format.pdf.title", "help.exporting.format.pdf.desc");
    addHeading("help.exporting.h.privacy");
    addParagraph("help.exporting.p.privacy");
    addHeading("help.exporting.h.naming");
    addParagraph("help.exporting.p.naming");
    addHeading("help.exporting.h.numbersExcel");
    addParagraph("help.exporting.p.numbers");
}

} // namespace bc
