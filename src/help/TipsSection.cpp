/*
 * Fills the tips help page with one title and nine rows. Each row has a symbol, a tint and a pair
 * of title and description keys, and the rows appear in call order.
 */
#include "help/TipsSection.h"

namespace bc {

TipsSection::TipsSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.tips.title");
    // The arguments are the symbol name, the tint, the title key and the description key.
    addRow("clock.arrow.circlepath", ui::Tint::green, "help.tips.launchAtLogin.title", "help.tips.launchAtLogin.desc");
    addRow("infinity", ui::Tint::purple, "help.tips.retention.title", "help.tips.retention.desc");
    addRow("calendar", ui::Tint::blue, "help.tips.byDate.title", "help.tips.byDate.desc");
    addRow("antenna.radiowaves.left.and.right", ui::Tint::cyan, "help.tips.diagnostics.title", "help.tips.diagnostics.desc");
    addRow("cylinder", ui::Tint::orange, "help.tips.backup.title", "help.tips.backup.desc");
    addRow("tablecells", ui::Tint::green, "help.tips.csv.title", "help.tips.csv.desc");
    addRow("tablecells.fill", ui::Tint::blue, "help.tips.xlsx.title", "help.tips.xlsx.desc");
    addRow("switch.2", ui::Tint::indigo, "help.tips.notifStyles.title", "help.tips.notifStyles.desc");
    addRow("iphone.and.arrow.forward", ui::Tint::teal, "help.tips.mirroring.title", "help.tips.mirroring.desc");
}

} // namespace bc
