/*
 * Fills the help page about the preferences window, one heading per area: excluded apps,
 * retention, archive, startup and privacy. Every block is a text key except the retention table.
 * The blocks appear in the order of the calls, so moving a call moves its block.
 */
#include "help/PreferencesHelpSection.h"

namespace bc {

PreferencesHelpSection::PreferencesHelpSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.prefs.title");
    addParagraph("help.prefs.p.intro");
    addHeading("help.prefs.h.excludedApps");
    addParagraph("help.prefs.p.excludedApps.intro");
    addParagraph("help.prefs.p.excludedApps.manage");
    // The two rows contrast excluding an app with excluding it and deleting its notifications,
    // told apart by symbol and tint.
    addRow("xmark.circle", ui::Tint::red, "help.prefs.excludeOnly.title", "help.prefs.excludeOnly.desc");
    addRow("trash", ui::Tint::orange, "help.prefs.excludeDelete.title", "help.prefs.excludeDelete.desc");
    addParagraph("help.prefs.p.excludedApps.note");
    addHeading("help.prefs.h.retention");
    // The retention table is literal English text, not text keys, so it does not follow the user's
    // language.
    addTable({ "Setting", "Behaviour" },
        {
            { "Forever (recommended)", "All notifications kept indefinitely. Cofra has no size limit." },
            { "1 year / 6 months / 90 / 60 / 30 days", "Notifications older than the period are deleted at startup." },
            { "14 days", "Short retention — high risk of losing data. ⚠️" },
            { "7 days", "Very short retention. ⚠️" },
        });
    addParagraph("help.prefs.p.retention");
    addHeading("help.prefs.h.cofra");
    addParagraph("help.prefs.p.cofra");
    addParagraph("help.prefs.p.backup");
    addHeading("help.prefs.h.startup");
    addParagraph("help.prefs.p.startup");
    addParagraph("help.prefs.p.startup2");
    addParagraph("help.prefs.p.startup3");
    addHeading("help.prefs.h.privacy");
    addParagraph("help.prefs.p.privacyHide");
    addParagraph("help.prefs.p.otp");
    addParagraph("help.prefs.p.welcomeGuide");
}

} // namespace bc
