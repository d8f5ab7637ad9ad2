/*
 * Reads the built-in agreement once, on first call, and keeps it; a failed open yields empty text.
 */
#include "ui/AgreementText.h"

#include <QFile>

namespace bc {

QString agreementText()
{
    static const QString text = [] {
        QFile f(QStringLiteral(":/legal/agreement.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    return text;
}

} // namespace bc
