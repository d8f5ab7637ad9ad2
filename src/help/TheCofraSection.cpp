/*
 * Fills the help page about the archive window: keyed paragraphs, numbered interaction steps, a
 * literal table of what a click can lead to, and the context-menu entries as numbered steps.
 */
#include "help/TheCofraSection.h"

namespace bc {

TheCofraSection::TheCofraSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.cofra.title");
    addParagraph("help.cofra.p1");
    addHeading("help.cofra.h.rows");
    addParagraph("help.cofra.p.rows");
    addHeading("help.cofra.h.interactions");
    addStep(1, "help.cofra.p.interaction.click");
    addStep(2, "help.cofra.p.interaction.doubleClick");
    addStep(3, "help.cofra.p.interaction.space");
    addStep(4, "help.cofra.p.interaction.cmdC");
    addStep(5, "help.cofra.p.interaction.esc");
    addHeading("help.cofra.h.clicking");
    addTable({ "Result", "Meaning" },
        {
            { "App opens normally", "Standard app launch" },
            { "\"Deep link opened\" banner", "App supported a URL scheme — opened to the relevant screen" },
            { "\"App not installed\" banner", "Notification came via iPhone Mirroring; app is not on this Mac" },
        });
    addHeading("help.cofra.h.contextMenu");
    // The numbers are set by hand. Inserting an entry means renumbering the ones after it,
    // whatever their key names.
    addStep(1, "help.cofra.contextMenu.pin");
    addStep(2, "help.cofra.contextMenu.0");
    addStep(3, "help.cofra.contextMenu.openInApp");
    addStep(4, "help.cofra.contextMenu.1");
    addStep(5, "help.cofra.contextMenu.2");
    addStep(6, "help.cofra.contextMenu.3");
}

} // namespace bc
