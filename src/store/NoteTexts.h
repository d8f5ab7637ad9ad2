#pragma once
// What tells the texts of two legacy notes without a date of their own apart: a digest of the
// app, the title and the body. The archive keeps the digest, not the texts, so that a note the
// user deleted leaves no copy of its words behind; the SQL function note_texts() and the code
// that stores or looks up a note both come here, so that they agree on every edge.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <initializer_list>

namespace bc {

class NoteTexts {
public:
    // SHA-256 of the UTF-8 texts, each after its length in bytes, so that no two triples of texts
    // run together into one. A missing text (NULL in the archive, a null string here) counts as
    // the empty one.
    static QByteArray digest(const QString& app, const QString& title, const QString& body);
    static QByteArray digest(std::initializer_list<QByteArrayView> utf8Texts);
};

} // namespace bc
