/*
 * Builds the page top to bottom from the HelpPage helpers: a title, an intro, three icon rows for
 * the capture layers, a table comparing two of them, and two more headed paragraphs.
 */
#include "help/HowItWorksSection.h"

namespace bc {

HowItWorksSection::HowItWorksSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.howItWorks.title");
    addParagraph("help.howItWorks.p1");
    addHeading("help.howItWorks.h.threeLayers");
    addRow("eye", ui::Tint::blue, "help.howItWorks.layer.ax.title", "help.howItWorks.layer.ax.desc");
    addRow("cylinder", ui::Tint::green, "help.howItWorks.layer.usernoted.title", "help.howItWorks.layer.usernoted.desc");
    addRow("archivebox", ui::Tint::orange, "help.howItWorks.layer.legacy.title", "help.howItWorks.layer.legacy.desc");
    addHeading("help.howItWorks.h.layersTogether");
    // Unlike the other calls, which pass dotted keys, the table gets its headers and cells as full
    // sentences.
    addTable({ "Situation", "AXObserver", "usernoted DB" },
        {
            { "Banner displayed on screen", "✅ Immediately", "✅ Also written" },
            { "Silent notification (no banner)", "❌ Not visible", "✅ Within 30s" },
            { "Focus mode suppressed banner", "❌ No banner shown", "✅ Within 30s" },
            { "App not running when notif arrived", "❌ Missed", "✅ Recovered on startup (~30)" },
            { "After system sleep / wake", "Reconnects in 2s", "✅ Polls on wake" },
        });
    addHeading("help.howItWorks.h.sleepWake");
    addParagraph("help.howItWorks.p.sleep");
    addHeading("help.howItWorks.h.localStorage");
    addParagraph("help.howItWorks.p.storage");
}

} // namespace bc
