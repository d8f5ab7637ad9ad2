/*
 * Builds the diagnostics help page: a title and introduction, a table of the status cards, then
 * headed paragraphs on the live log, filtering and clearing. Every text except the table's is
 * looked up by key.
 */
#include "help/DiagnosticsHelpSection.h"

namespace bc {

DiagnosticsHelpSection::DiagnosticsHelpSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.diagnostics.title");
    addParagraph("help.diagnostics.p.intro");
    addHeading("help.diagnostics.h.statusCards");
    // The table's header and cells are literal strings. They are not looked up, so none of them
    // appears in usedKeys.
    addTable({ "Card", "Shows" },
        {
            { "AXObserver", "Current state: Active (pid XXXX), Inactive (sleep), Restarting after wake…" },
            { "usernoted DB", "Watcher active (WAL) or Polling every 30s" },
            { "DB Records", "Total records in usernoted DB; last processed cursor (rec_id)" },
            { "Next Poll", "Countdown ring (seconds) until next 30-second usernoted DB poll" },
        });
    addHeading("help.diagnostics.h.liveLog");
    addParagraph("help.diagnostics.p.liveLog");
    addHeading("help.diagnostics.h.filtering");
    addParagraph("help.diagnostics.p.filtering");
    addHeading("help.diagnostics.h.clear");
    addParagraph("help.diagnostics.p.clear");
}

} // namespace bc
