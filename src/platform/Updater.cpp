/*
 * Builds the update-status sentence, using the compiled-in version when the application sets none.
 * The desktop updater emits checked with it, then shows it in a modeless message box.
 */
#include "platform/Updater.h"

#include "platform/L10n.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace bc {

QString Updater::statusText()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(BRINDLE_VERSION);
    return L10n::format(QStringLiteral("updater.noFeed"), version);
}

void DesktopUpdater::checkForUpdates()
{
    const QString message = statusText();
    emit checked(message);
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Brindlecast"), message, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    // The box has no parent, so deleting it on close is what frees it; open() returns at once
    // instead of blocking like exec().
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(L10n::text(QStringLiteral("updater.noFeed.detail")));
    box->open();
    box->raise();
    box->activateWindow();
}

} // namespace bc
