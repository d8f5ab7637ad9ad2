#include "help/HelpWindow.h"

#include "platform/L10n.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace bc {

void openHelpWindow()
{
    auto* w = new QWidget;
    w->setWindowTitle(L10n::text(QStringLiteral("menu.help.title")));
    w->setWindowFlags(Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(28, 28, 28, 28);
    v->addWidget(new ui::Label(L10n::text(QStringLiteral("help.placeholder")), ui::body(), ui::Tint::secondary, true));
    v->addStretch();
    w->resize(760, 560);
    if (QScreen* s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - QPoint(380, 280));
    ui::bringToFront(w);
}

} // namespace bc
