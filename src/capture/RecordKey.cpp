#include "capture/RecordKey.h"

#include <QCryptographicHash>
#include <QLocale>
#include <cmath>

namespace bc {

RecordKey::Found RecordKey::compare(const QString& cursorKey, const std::optional<QString>& keyAtId)
{
    if (cursorKey.isEmpty())
        return Found::unkeyed;
    if (!keyAtId)
        return Found::none;
    return *keyAtId == cursorKey ? Found::same : Found::other;
}

QString RecordKey::delivered(double seconds)
{
    if (!std::isfinite(seconds))
        return withoutDate();
    return QStringLiteral("d:") + QLocale::c().toString(seconds, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> RecordKey::deliveredOf(const QString& key)
{
    if (!key.startsWith(QLatin1String("d:")) || key == withoutDate())
        return std::nullopt;
    bool ok = false;
    const double seconds = QLocale::c().toDouble(QStringView(key).mid(2), &ok);
    return ok && std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

QString RecordKey::withoutDate() { return QStringLiteral("d:none"); }

QString RecordKey::texts(const QByteArray& digest) { return QStringLiteral("t:") + QString::fromLatin1(digest.toHex()); }

QString RecordKey::bytes(const QByteArray& bytes)
{
    return QStringLiteral("b:") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace bc
