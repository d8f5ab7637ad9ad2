#pragma once
// The glyphs the PDF report draws, face by face, in the order the PDF writer first meets them, with
// the character beyond U+FFFF each one stands for.
//
// Qt's PDF writer numbers each face's glyphs in the order they are first drawn (the missing glyph
// first) and maps the numbers back to characters for text extraction, but only to characters of
// the basic plane: emoji and other characters beyond U+FFFF would be drawn yet could not be copied
// out of the document. Replaying the same order here gives the numbers those glyphs got, so the
// maps can be completed once the document is written (see PdfUnicodeMaps).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QSet>
#include <QString>

class QTextLine;

namespace bc {

class PdfGlyphLog {
public:
    struct Face {
        QRawFont font; // any size of the face, for looking characters up
        QList<quint32> glyphs { 0 }; // the face's glyphs by their number in the document
        QHash<quint32, qsizetype> numbers; // glyph -> number
        QHash<qsizetype, char32_t> characters; // number -> the one character beyond U+FFFF it stands for
        QSet<qsizetype> unsure; // numbers whose order may differ from the writer's

        // The character a number stands for, or 0 when none is known for certain.
        char32_t characterOf(qsizetype number) const;
    };

    // Records the glyphs of a line about to be drawn; `text` is the text it was laid out from.
    void record(const QTextLine& line, const QString& text);

    // The face the document names by this PostScript name (spaces as underscores), if any glyph was
    // drawn from it.
    const Face* face(const QByteArray& postscriptName) const;

    // The PostScript name of a font as its name table gives it, spaces as underscores; empty when it
    // has none.
    static QByteArray postscriptName(const QRawFont& font);

    // Whether a text holds characters beyond U+FFFF.
    static bool beyondBasicPlane(const QString& text);

private:
    QByteArray faceName(const QRawFont& font);
    Face& face(const QByteArray& name, const QRawFont& font);

    QHash<QByteArray, Face> m_faces;
    QList<QPair<QRawFont, QByteArray>> m_names; // the font engines met so far and their faces' names
};

} // namespace bc
