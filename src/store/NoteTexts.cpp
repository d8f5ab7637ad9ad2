/*
 * Computes the archive's note-text digest; the three-string form encodes each text as UTF-8 and
 * passes the bytes to the general form.
 */
#include "store/NoteTexts.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace bc {

QByteArray NoteTexts::digest(const QString& app, const QString& title, const QString& body)
{
    const QByteArray a = app.toUtf8();
    const QByteArray t = title.toUtf8();
    const QByteArray b = body.toUtf8();
    return digest({ a, t, b });
}

QByteArray NoteTexts::digest(std::initializer_list<QByteArrayView> utf8Texts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArrayView text : utf8Texts) {
        // Each length is hashed as eight little-endian bytes, independent of host byte order, so
        // ("ab", "c") and ("a", "bc") hash differently.
        const quint64 length = qToLittleEndian(quint64(text.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
        hash.addData(text);
    }
    return hash.result();
}

} // namespace bc
