#include "capture/RecordKey.h"

#include <QCryptographicHash>
#include <charconv>
#include <cmath>

namespace bc {

namespace {

// Between what a key holds of the record and the record's uuid; no part before it has a space.
constexpr QLatin1StringView kUuidMark(" u:");

// A key without its uuid.
QStringView recordPart(const QString& key)
{
    const qsizetype mark = key.indexOf(kUuidMark);
    return mark < 0 ? QStringView(key) : QStringView(key).left(mark);
}

} // namespace

RecordKey::Found RecordKey::compare(const QString& cursorKey, const std::optional<QString>& keyAtId)
{
    if (cursorKey.isEmpty())
        return Found::unkeyed;
    if (!keyAtId)
        return Found::none;
    const QByteArray cursorUuid = uuidOf(cursorKey);
    const QByteArray uuidAtId = uuidOf(*keyAtId);
    if (!cursorUuid.isEmpty())
        return cursorUuid == uuidAtId ? Found::same : Found::other;
    if (recordPart(cursorKey) != recordPart(*keyAtId))
        return Found::other;
    // A key saved before keys held uuids names the record by its date or texts alone, which
    // another record can share: whether it is this one cannot be told, and it is checked once by
    // a read from the start.
    return uuidAtId.isEmpty() ? Found::same : Found::withoutUuid;
}

QString RecordKey::withUuid(QString key, const QByteArray& uuid)
{
    if (!uuid.isEmpty())
        key += kUuidMark + QString::fromLatin1(uuid.toHex());
    return key;
}

QString RecordKey::byUuid(const QByteArray& uuid) { return withUuid(QString(), uuid); }

QByteArray RecordKey::uuidOf(const QString& key)
{
    const qsizetype mark = key.indexOf(kUuidMark);
    return mark < 0 ? QByteArray() : QByteArray::fromHex(QStringView(key).mid(mark + kUuidMark.size()).toLatin1());
}

QString RecordKey::delivered(double seconds, const QByteArray& uuid)
{
    if (!std::isfinite(seconds))
        return withoutDate(uuid);
    // The shortest text that reads back as the same number; a catch-up writes one for most rows.
    char text[2 + 32] = { 'd', ':' };
    const auto written = std::to_chars(text + 2, text + sizeof text, seconds);
    return withUuid(QString::fromLatin1(text, written.ptr - text), uuid);
}

std::optional<double> RecordKey::deliveredOf(const QString& key)
{
    const QStringView record = recordPart(key);
    if (!record.startsWith(QLatin1String("d:")) || record == withoutDate())
        return std::nullopt;
    const QByteArray text = record.mid(2).toLatin1();
    double seconds = 0;
    const auto read = std::from_chars(text.constData(), text.constData() + text.size(), seconds);
    const bool whole = read.ec == std::errc() && read.ptr == text.constData() + text.size();
    return whole && std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

QString RecordKey::withoutDate(const QByteArray& uuid) { return withUuid(QStringLiteral("d:none"), uuid); }

QString RecordKey::texts(const QByteArray& digest, const QByteArray& uuid)
{
    return withUuid(QStringLiteral("t:") + QString::fromLatin1(digest.toHex()), uuid);
}

QString RecordKey::bytes(const QByteArray& bytes, const QByteArray& uuid)
{
    return withUuid(
        QStringLiteral("b:") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()), uuid);
}

} // namespace bc
