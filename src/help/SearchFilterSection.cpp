/*
 * Fills the search help page with keyed headings and paragraphs plus two literal tables, one for
 * sort modes and one for grouping modes. The blocks appear in the order of the calls.
 */
#include "help/SearchFilterSection.h"

namespace bc {

SearchFilterSection::SearchFilterSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.search.title");
    addHeading("help.search.h.searchBar");
    addParagraph("help.search.p.searchBar");
    addHeading("help.search.h.appFilter");
    addParagraph("help.search.p.appFilter");
    addHeading("help.search.h.sortModes");
    // The table texts are literal English strings, not text keys, so they stay the same in every
    // language.
    addTable({ "Mode", "Order" },
        {
            { "Newest", "Most recent notifications first (default)" },
            { "Oldest", "Oldest notifications first" },
            { "App (A-Z)", "Alphabetical by app name" },
        });
    addHeading("help.search.h.groupModes");
    addTable({ "Mode", "Behaviour" },
        {
            { "None", "Flat list, no grouping (default)" },
            { "By App", "Grouped by application, each group collapsible" },
            { "By Date", "Grouped by calendar day (newest first), each group collapsible" },
        });
    addParagraph("help.search.p.groupCollapse");
    addHeading("help.search.h.resultCount");
    addParagraph("help.search.p.resultCount");
}

} // namespace bc
