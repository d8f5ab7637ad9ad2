/*
 * Opens a new parentless help view as its own window, 760 × 560, centred on the primary screen's
 * available area.
 */
#include "help/HelpWindow.h"

#include "help/HelpView.h"
#include "platform/L10n.h"
#include "ui/Ui.h"

#include <QGuiApplication>
#include <QScreen>

namespace bc {

void openHelpWindow()
{
    auto* window = new HelpView(HelpSection::howItWorks);
    // Nothing else owns the window, so closing it is what frees it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(L10n::text(QStringLiteral("menu.help.title")));
    window->resize(760, 560);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - QPoint(760 / 2, 560 / 2));
    ui::bringToFront(window);
}

} // namespace bc
