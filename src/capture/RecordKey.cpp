#include "capture/RecordKey.h"

#include <QCryptographicHash>
#include <charconv>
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
    // The shortest text that reads back as the same number; a catch-up writes one for most rows.
    char text[2 + 32] = { 'd', ':' };
    const auto written = std::to_chars(text + 2, text + sizeof text, seconds);
    return QString::fromLatin1(text, written.ptr - text);
}

std::optional<double> RecordKey::deliveredOf(const QString& key)
{
    if (!key.startsWith(QLatin1String("d:")) || key == withoutDate())
        return std::nullopt;
    const QByteArray text = QStringView(key).mid(2).toLatin1();
    double seconds = 0;
    const auto read = std::from_chars(text.constData(), text.constData() + text.size(), seconds);
    const bool whole = read.ec == std::errc() && read.ptr == text.constData() + text.size();
    return whole && std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

QString RecordKey::withoutDate() { return QStringLiteral("d:none"); }

QString RecordKey::texts(const QByteArray& digest) { return QStringLiteral("t:") + QString::fromLatin1(digest.toHex()); }

QString RecordKey::bytes(const QByteArray& bytes)
{
    return QStringLiteral("b:") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace bc
