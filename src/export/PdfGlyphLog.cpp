#include "export/PdfGlyphLog.h"

#include <QGlyphRun>
#include <QTextLine>
#include <QtEndian>

namespace bc {

namespace {

// Whether a text may be laid out right to left in part, where the writer may meet a run's glyphs
// in the other order.
bool mayRunRightToLeft(const QString& text)
{
    for (QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN)
            return true;
    }
    return false;
}

QList<char32_t> charactersBeyondBasicPlane(const QString& text)
{
    QList<char32_t> out;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (QChar::isHighSurrogate(text.at(i).unicode()) && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            const char32_t c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            if (!out.contains(c))
                out.append(c);
            ++i;
        }
    return out;
}

} // namespace

char32_t PdfGlyphLog::Face::characterOf(qsizetype number) const
{
    return unsure.contains(number) ? 0 : characters.value(number, 0);
}

bool PdfGlyphLog::beyondBasicPlane(const QString& text)
{
    for (QChar c : text)
        if (c.isHighSurrogate())
            return true;
    return false;
}

QByteArray PdfGlyphLog::postscriptName(const QRawFont& font)
{
    const QByteArray table = font.fontTable("name");
    const auto u16 = [&](qsizetype at) -> int {
        return at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : -1;
    };
    const int count = u16(2);
    const int strings = u16(4);
    if (count < 0 || strings < 0)
        return {};
    QByteArray mac;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        const int platform = u16(record);
        const int nameId = u16(record + 6);
        const int length = u16(record + 8);
        const int offset = u16(record + 10);
        if (nameId != 6 || length <= 0 || offset < 0 || strings + offset + length > table.size())
            continue;
        const char* bytes = table.constData() + strings + offset;
        if (platform == 0 || platform == 3) {
            QByteArray name;
            for (int k = 0; k + 1 < length; k += 2)
                name.append(char(qFromBigEndian<quint16>(bytes + k) & 0x7f));
            return name.replace(' ', '_');
        }
        if (platform == 1 && mac.isEmpty())
            mac = QByteArray(bytes, length).replace(' ', '_');
    }
    return mac;
}

QByteArray PdfGlyphLog::faceName(const QRawFont& font)
{
    // Each size and weight of a face is a font engine of its own; they are few, and the name table
    // is read once for each.
    auto known = std::find_if(m_names.cbegin(), m_names.cend(), [&](const auto& n) { return n.first == font; });
    return known != m_names.cend() ? known->second : m_names.emplaceBack(font, postscriptName(font)).second;
}

PdfGlyphLog::Face& PdfGlyphLog::face(const QByteArray& name, const QRawFont& font)
{
    auto it = m_faces.find(name);
    if (it == m_faces.end()) {
        it = m_faces.insert(name, Face {});
        it->font = font;
    }
    return *it;
}

void PdfGlyphLog::record(const QTextLine& line, const QString& text)
{
    const QList<char32_t> beyond = charactersBeyondBasicPlane(text);
    // The runs come in visual order and the writer meets them in its own; where part of the line
    // may run right to left, the glyphs a face first meets on it are numbered in an order not
    // known here, so none of them is certain unless it is the only one.
    const bool mixed = mayRunRightToLeft(text);
    QHash<QByteArray, qsizetype> before; // face -> its glyph count before the line
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QByteArray name = faceName(run.rawFont());
        Face& face = this->face(name, run.rawFont());
        before.insert(name, before.value(name, face.glyphs.size()));
        const QList<quint32> glyphs = run.glyphIndexes();
        for (quint32 glyph : glyphs) {
            if (face.numbers.contains(glyph))
                continue;
            face.numbers.insert(glyph, face.glyphs.size());
            face.glyphs.append(glyph);
        }
        for (char32_t c : beyond) {
            const QList<quint32> found = run.rawFont().glyphIndexesForString(QString::fromUcs4(&c, 1));
            if (found.size() != 1 || found.first() == 0 || !glyphs.contains(found.first()))
                continue;
            const qsizetype number = face.numbers.value(found.first());
            auto known = face.characters.find(number);
            if (known == face.characters.end())
                face.characters.insert(number, c);
            else if (*known != c)
                *known = 0; // one glyph for two characters: neither is certain
        }
    }
    if (!mixed)
        return;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        Face& face = m_faces[it.key()];
        if (face.glyphs.size() - it.value() > 1)
            for (qsizetype n = it.value(); n < face.glyphs.size(); ++n)
                face.unsure.insert(n);
    }
}

const PdfGlyphLog::Face* PdfGlyphLog::face(const QByteArray& postscriptName) const
{
    if (postscriptName.isEmpty())
        return nullptr;
    auto it = m_faces.constFind(postscriptName);
    return it == m_faces.cend() ? nullptr : &*it;
}

} // namespace bc
