#include "archive/ContentView.h"

#include "capture/NotificationListener.h"
#include "platform/L10n.h"
#include "ui/Ui.h"

#include <QVBoxLayout>

namespace bc {

ContentView::ContentView(NotificationListener* listener, QWidget* parent) : QWidget(parent), m_listener(listener)
{
    setWindowTitle(QStringLiteral("Brindlecast"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(28, 28, 28, 28);
    v->addStretch();
    v->addWidget(new ui::SymbolView(QStringLiteral("tray.full"), 48, ui::Tint::secondary), 0, Qt::AlignHCenter);
    auto* text = new ui::Label(L10n::text(QStringLiteral("archive.placeholder")), ui::title3(), ui::Tint::secondary);
    text->setAlignment(Qt::AlignHCenter);
    v->addWidget(text);
    m_status = new ui::Label(QString(), ui::caption(), ui::Tint::secondary);
    m_status->setAlignment(Qt::AlignHCenter);
    v->addWidget(m_status);
    v->addStretch();
    if (m_listener)
        connect(m_listener, &NotificationListener::notificationsChanged, this, &ContentView::refresh);
    refresh();
}

void ContentView::refresh()
{
    m_status->setText(m_listener ? QString::number(m_listener->notifications().size()) : QString());
}

} // namespace bc
