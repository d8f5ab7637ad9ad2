/*
 * Fills the help page about the tray item: keyed paragraphs around a table of menu items. Each
 * row's item name and action are looked up by text key, so the table follows the user's language.
 */
#include "help/MenuBarSection.h"

#include "help/HelpTable.h"

#include <QVBoxLayout>

namespace bc {

MenuBarSection::MenuBarSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.menuBar.title");
    addParagraph("help.menuBar.p.intro");
    addHeading("help.menuBar.h.badge");
    addParagraph("help.menuBar.p.badge");
    addHeading("help.menuBar.h.leftClick");

    // Unlike the other tables, this one follows the user's language, headers and cells alike.
    const QStringList headers = { localized("help.menuBar.table.header.item"),
        localized("help.menuBar.table.header.action") };
    QList<QStringList> rows;
    // The list order is the row order. For example, "quit" reads the keys "help.menuBar.row.quit"
    // and "help.menuBar.row.quit.action".
    for (const char* item : { "openCofra", "help", "welcomeGuide", "preferences", "launchAtLogin", "checkUpdates", "quit" }) {
        const QString key = QStringLiteral("help.menuBar.row.") + QLatin1String(item);
        rows << QStringList { localized(key), localized(key + QStringLiteral(".action")) };
    }
    stack()->addWidget(new HelpTable(headers, rows));

    addHeading("help.menuBar.h.optionClick");
    addParagraph("help.menuBar.p.optionClick");
}

} // namespace bc
