/*
 * Shows alerts on the desktop as one QMessageBox per call, and holds the process-wide Alerts
 * instance that shared() returns and setShared() replaces. present() builds the box and maps the
 * alert's style and button roles to Qt's. It opens the box without waiting, and the box deletes
 * itself when closed. The box's finished signal turns the clicked button back into its index in
 * the alert's list for the answer callback.
 */
#include "platform/Alerts.h"

#include "platform/Shared.h"

#include <QLabel>
#include <QMessageBox>
#include <algorithm>
#include <QPushButton>

namespace bc {

Alerts& Alerts::shared()
{
    // The factory passed here makes a DesktopAlerts; setShared() puts another implementation, such
    // as a test's, in its place.
    return SharedInstance<Alerts>::get([] { return std::make_unique<DesktopAlerts>(); });
}

void Alerts::setShared(std::unique_ptr<Alerts> instance)
{
    SharedInstance<Alerts>::set(std::move(instance));
}

void DesktopAlerts::present(QWidget* parent, const Alert& alert, Answer answer)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(alert.style == Alert::Style::informational ? QMessageBox::Information
                     : alert.style == Alert::Style::warning ? QMessageBox::Warning
                                                            : QMessageBox::Critical);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    // The message's label guesses at markup on its own: messages are shown as they are.
    if (auto* info = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        info->setTextFormat(Qt::PlainText);
    // Copied so that an alert with no buttons gets one "OK" without changing the caller's alert;
    // this also keeps made non-empty for constFirst() below.
    QList<AlertButton> buttons = alert.buttons;
    if (buttons.isEmpty())
        buttons.append({ QStringLiteral("OK"), AlertButton::Role::normal });
    QList<QAbstractButton*> made;
    for (const AlertButton& b : buttons) {
        const auto role = b.role == AlertButton::Role::cancel ? QMessageBox::RejectRole
            : b.role == AlertButton::Role::destructive        ? QMessageBox::DestructiveRole
                                                              : QMessageBox::AcceptRole;
        QPushButton* button = box->addButton(b.text, role);
        // "&" in a label is text, not a shortcut mark.
        button->setText(QString(b.text).replace(QLatin1Char('&'), QLatin1String("&&")));
        made.append(button);
        // With several cancel buttons, the last one becomes the Escape button.
        if (b.role == AlertButton::Role::cancel)
            box->setEscapeButton(button);
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(made.constFirst()));
    QObject::connect(box, &QMessageBox::finished, box, [box, made, answer = std::move(answer)] {
        if (!answer)
            return;
        // made holds the buttons in the alert's order, so the position is the index the caller
        // gave. A close with no clicked button gives -1, and then no answer is sent.
        const int index = int(made.indexOf(box->clickedButton()));
        if (index >= 0)
            answer(index);
    });
    box->open();
}

} // namespace bc
