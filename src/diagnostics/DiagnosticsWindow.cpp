/*
 * Opens the single diagnostics window. An existing one is found by scanning the top-level widgets
 * for its title and brought forward; otherwise a DiagnosticsView is built on the shared stores and
 * shown as its own window, which deletes itself on close.
 */
#include "diagnostics/DiagnosticsWindow.h"

#include "diagnostics/DiagnosticsView.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QScreen>

namespace bc {

QString diagnosticsWindowTitle() { return QStringLiteral("Brindlecast Diagnostics"); }

QWidget* findDiagnosticsWindow()
{
    // Returns the first top-level widget whose title matches, so any widget given this title
    // counts as the diagnostics window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == diagnosticsWindowTitle())
            return w;
    return nullptr;
}

void openDiagnosticsWindow()
{
    if (QWidget* open = findDiagnosticsWindow()) {
        ui::bringToFront(open);
        return;
    }
    auto* w = new DiagnosticsView(DiagnosticsStore::shared(), CofraStore::shared());
    w->setWindowTitle(diagnosticsWindowTitle());
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint);
    // Nobody keeps it: it goes when it is closed, and the next request builds a new one.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(760, 640);
    if (QScreen* s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - QPoint(380, 320));
    ui::bringToFront(w);
}

} // namespace bc
