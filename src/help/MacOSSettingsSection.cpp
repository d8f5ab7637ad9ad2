/*
 * Fills the help page about the system settings that affect capture, in reading order: alert
 * styles with a comparison table, then focus, Accessibility with numbered setup steps, Full Disk
 * Access with two outcome rows, and Time Machine. Most blocks come from text keys through the
 * HelpPage helpers. The table and the whole run of Accessibility steps and Full Disk Access text
 * are fixed strings, built as widgets and added straight to the page's stack.
 */
#include "help/MacOSSettingsSection.h"

#include "help/HelpHeading.h"
#include "help/HelpNumberedStep.h"
#include "help/HelpParagraph.h"
#include "help/HelpRow.h"

#include <QVBoxLayout>

namespace bc {

MacOSSettingsSection::MacOSSettingsSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.macos.title");
    addHeading("help.macos.h.alertStyle");
    addParagraph("help.macos.p.alertStyle");
    // Headers and cells here are literal strings, not text keys, so they stay as written whatever
    // the user's language.
    addTable({ "Style", "AXObserver", "usernoted DB" },
        {
            { "None (silent)", "❌ No banner to capture", "✅ Captured within 30s" },
            { "Banners", "✅ Captured immediately", "✅ Also written" },
            { "Alerts", "✅ Captured immediately", "✅ Also written" },
        });
    addParagraph("help.macos.p.alertReco");
    addHeading("help.macos.h.focus");
    addParagraph("help.macos.p.focus");
    addHeading("help.macos.h.accessibility");
    addParagraph("help.macos.p.accessibility");
    addParagraph("help.macos.p.accessibility2");

    // The Accessibility steps and the Full Disk Access block are English in every language.
    auto literal = [](const char* text) { return QString::fromUtf8(text); };
    // These steps are built directly instead of through addStep, so the key of their number format
    // is noted here by hand before them.
    noteKey(HelpNumberedStep::numberKey());
    stack()->addWidget(new HelpNumberedStep(1, literal("Open System Settings")));
    stack()->addWidget(new HelpNumberedStep(2, literal("Go to Privacy & Security → Accessibility")));
    stack()->addWidget(new HelpNumberedStep(3, literal("Find Brindlecast and enable the toggle")));
    stack()->addWidget(new HelpNumberedStep(4, literal("If not listed, click + and add it from Applications")));
    stack()->addWidget(new HelpHeading(literal("Full Disk Access (Optional)")));
    stack()->addWidget(new HelpParagraph(literal("Brindlecast captures all new notifications using the Accessibility "
                                                 "API — Full Disk Access is not required for normal operation.")));
    // Each HelpRow takes a symbol name, a tint, a title and a description, in that order.
    stack()->addWidget(new HelpRow(QStringLiteral("clock.arrow.circlepath"), ui::Tint::blue,
        literal("With Full Disk Access enabled"),
        literal("The app can import past notifications already stored by macOS, and improves reliability in some "
                "edge cases (e.g. when the app was not running when a notification arrived).")));
    stack()->addWidget(new HelpRow(QStringLiteral("checkmark.circle.fill"), ui::Tint::green,
        literal("Without Full Disk Access"),
        literal("All new notifications are captured normally. Some older notifications that arrived before the app "
                "was running may not be available.")));
    stack()->addWidget(new HelpParagraph(literal("You can enable or disable Full Disk Access at any time:\n"
                                                 "System Settings → Privacy & Security → Full Disk Access → toggle "
                                                 "Brindlecast.")));

    // Keyed text resumes after the literal block; these calls must stay after the last
    // stack()->addWidget call to keep Time Machine at the end of the page.
    addHeading("help.macos.h.timeMachine");
    addParagraph("help.macos.p.timeMachine");
}

} // namespace bc
