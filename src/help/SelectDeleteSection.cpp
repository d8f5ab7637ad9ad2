/*
 * Fills the help page on selecting and deleting: four selection rows, a literal table of date
 * presets, then a hand-built warning box. The warning closes the page. It is added straight to the
 * stack after the last keyed paragraph, so it stays last.
 */
#include "help/SelectDeleteSection.h"

#include "help/HelpText.h"

#include <QVBoxLayout>

namespace bc {

SelectDeleteSection::SelectDeleteSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.selectDelete.title");
    addHeading("help.selectDelete.h.entering");
    addParagraph("help.selectDelete.p.entering");
    addHeading("help.selectDelete.h.selecting");
    addRow("cursorarrow.click", ui::Tint::blue, "help.selectDelete.row.tap.title", "help.selectDelete.row.tap.desc");
    addRow("square.grid.2x2", ui::Tint::purple, "help.selectDelete.row.byApp.title", "help.selectDelete.row.byApp.desc");
    addRow("calendar", ui::Tint::orange, "help.selectDelete.row.byDate.title", "help.selectDelete.row.byDate.desc");
    addRow("checkmark.square", ui::Tint::green, "help.selectDelete.row.selectAll.title",
        "help.selectDelete.row.selectAll.desc");
    addHeading("help.selectDelete.h.datePresets");
    // The preset names and ranges are literal text and are not localized.
    addTable({ "Preset", "Range" },
        {
            { "Today", "Midnight to now" },
            { "Yesterday", "Full previous day" },
            { "Last 7 days", "Rolling 7-day window" },
            { "Last 30 days", "Rolling 30-day window" },
            { "This month", "1st of current month to now" },
            { "Last month", "Full previous calendar month" },
            { "This year", "1st January to now" },
        });
    addHeading("help.selectDelete.h.deleting");
    addParagraph("help.selectDelete.p.deleting");

    // The deletion warning, tinted orange.
    auto [warning, line] = box(QStringLiteral("deletionWarning"), ui::Box::Fill::tint, ui::Tint::orange, 0.08, 8,
        QBoxLayout::LeftToRight, 10, 6);
    line->addWidget(new ui::SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14, ui::Tint::orange),
        0, Qt::AlignVCenter);
    // A stretch of 1 lets the warning text take the remaining width and wrap, while the symbol
    // keeps its size.
    line->addWidget(new HelpText(localized("help.selectDelete.warning"), ui::systemFont(12), ui::Tint::orange), 1,
        Qt::AlignVCenter);
    stack()->addWidget(warning);
}

} // namespace bc
