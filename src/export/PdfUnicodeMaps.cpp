/*
 * Records the end of a PDF document Qt has written and builds an incremental update that adds the
 * missing supplementary-plane entries to Type0 fonts' ToUnicode maps. PdfTailRecorder forwards
 * each write and counts the bytes, so the recorded tail's offset in the document is known.
 * completion finds the last trailer and its startxref, then takes each Type0 font, reads its map
 * stream with a small bfchar/bfrange parser, and checks the entries against the glyph log and the
 * descendant font's width array. For each map that gains entries it writes a replacement stream,
 * then a cross-reference section listing only those objects, then a trailer that links back
 * through /Prev.
 */
#include "export/PdfUnicodeMaps.h"

#include "export/PdfGlyphLog.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <map>
#include <optional>

namespace bc {

void PdfTailRecorder::startRecording()
{
    // The offset is the byte count so far, so tail()[0] sits at tailOffset in the document;
    // calling this again restarts the tail.
    m_recording = true;
    m_tailOffset = m_written;
    m_tail.clear();
}

qint64 PdfTailRecorder::writeData(const char* data, qint64 length)
{
    // Only bytes the target accepted are counted and recorded, so offsets stay exact even after a
    // short write.
    const qint64 written = m_target.write(data, length);
    if (written < 0) {
        setErrorString(m_target.errorString());
        return -1;
    }
    if (m_recording)
        m_tail.append(data, written);
    m_written += written;
    return written;
}

namespace pdfmaps {

namespace {

// The mappings a character map holds: glyph number -> UTF-16 units.
using UnicodeMap = std::map<int, QList<char16_t>>;

// Part of a view, clamped to it.
QByteArrayView mid(QByteArrayView view, qsizetype pos, qsizetype n = -1)
{
    // Clamping turns an out-of-range request into an empty or shorter view instead of failing; pos
    // 10 on a 6-byte view gives an empty view.
    pos = std::clamp<qsizetype>(pos, 0, view.size());
    return view.sliced(pos, n < 0 ? view.size() - pos : std::min(n, view.size() - pos));
}

// hex(0x3A, 4) gives "003A"; a value wider than `digits` is kept whole, not cut.
QByteArray hex(uint value, int digits) { return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0'); }

bool isDelimiter(char c) { return QByteArrayView(" \t\r\n\f<>[]()/%").contains(c); }

// Where the word or number starting at `i` ends.
qsizetype tokenEnd(QByteArrayView text, qsizetype i)
{
    while (i < text.size() && !isDelimiter(text[i]))
        ++i;
    return i;
}

// Each group of four hex digits is one UTF-16 unit, so <00410042> gives 0x41 and 0x42; any other
// length, or a non-hex digit, rejects the whole map.
std::optional<QList<char16_t>> hexUnits(QByteArrayView digits)
{
    if (digits.isEmpty() || digits.size() % 4 != 0)
        return std::nullopt;
    QList<char16_t> units;
    for (qsizetype i = 0; i < digits.size(); i += 4) {
        bool ok = false;
        const uint unit = mid(digits, i, 4).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        units.append(char16_t(unit));
    }
    return units;
}

// The bfchar and bfrange entries of a character map, or nothing when it holds anything else.
std::optional<UnicodeMap> parseMap(QByteArrayView cmap)
{
    // Hex strings outside a bfchar or bfrange section, like the code-space range, are skipped;
    // operands collect one entry's values and are cleared at every word, so a count written before
    // a begin keyword never leaks into an entry.
    enum class Section { none, chars, ranges } section = Section::none;
    UnicodeMap out;
    QList<QList<char16_t>> operands;
    QList<QList<char16_t>> array;
    bool inArray = false;
    // `low high <first>` maps the range to consecutive characters, `low high [<a> <b> ...]` one by one.
    const auto addRange = [&](const QList<QList<char16_t>>& range, const QList<QList<char16_t>>& targets,
                              bool consecutive) {
        // Source codes must be single units with low <= high. With a single target, <0003> <0005>
        // <0041> maps 3, 4 and 5 to 0x41, 0x42 and 0x43 by raising the last unit; with an array,
        // each code takes the element at code - low, and an array too short fails the map.
        if (range[0].size() != 1 || range[1].size() != 1 || range[1][0] < range[0][0])
            return false;
        const int low = range[0][0];
        for (int code = low; code <= range[1][0]; ++code) {
            QList<char16_t> units = consecutive ? targets[0] : targets.value(code - low);
            if (units.isEmpty())
                return false;
            if (consecutive)
                units.last() = char16_t(units.last() + (code - low));
            out[code] = units;
        }
        return true;
    };
    for (qsizetype i = 0; i < cmap.size();) {
        const char c = cmap[i];
        // Dictionary brackets "<<" and ">>" are stepped over rather than read as hex strings.
        if (c == '<' && i + 1 < cmap.size() && cmap[i + 1] == '<') {
            i += 2;
        } else if (c == '>') {
            ++i;
        } else if (c == '<') {
            const qsizetype end = cmap.indexOf('>', i);
            if (end < 0)
                return std::nullopt;
            const QByteArrayView digits = mid(cmap, i + 1, end - i - 1);
            i = end + 1;
            if (section == Section::none)
                continue; // the code space
            const auto units = hexUnits(digits);
            if (!units)
                return std::nullopt;
            (inArray ? array : operands).append(*units);
            if (section == Section::chars && operands.size() == 2) {
                if (operands[0].size() != 1)
                    return std::nullopt;
                out[operands[0][0]] = operands[1];
                operands.clear();
            } else if (section == Section::ranges && operands.size() == 3) {
                if (!addRange(operands, { operands[2] }, true))
                    return std::nullopt;
                operands.clear();
            }
        } else if (c == '[') {
            inArray = true;
            array.clear();
            ++i;
        } else if (c == ']') {
            if (section != Section::ranges || operands.size() != 2 || !addRange(operands, array, false))
                return std::nullopt;
            inArray = false;
            operands.clear();
            ++i;
        } else if (c == '(') {
            // A literal string is skipped whole; an unclosed one ends the parse with the entries
            // read so far.
            const qsizetype end = cmap.indexOf(')', i);
            i = end < 0 ? cmap.size() : end + 1;
        } else if (isDelimiter(c)) {
            ++i;
        } else {
            // Any other word, entry counts included, resets the operands; only the four section
            // keywords change the state.
            const qsizetype end = tokenEnd(cmap, i);
            const QByteArrayView word = mid(cmap, i, end - i);
            if (word == "beginbfchar")
                section = Section::chars;
            else if (word == "beginbfrange")
                section = Section::ranges;
            else if (word == "endbfchar" || word == "endbfrange")
                section = Section::none;
            operands.clear();
            i = end;
        }
    }
    return out;
}

// The offset of object `number`'s header in the tail, or -1.
qsizetype findObject(QByteArrayView tail, int number)
{
    // The header must open the tail or follow a line feed, so looking for object 12 never matches
    // inside "112 0 obj".
    const QByteArray header = QByteArray::number(number) + " 0 obj";
    if (tail.startsWith(header))
        return 0;
    const qsizetype at = tail.indexOf(QByteArray('\n' + header));
    return at < 0 ? -1 : at + 1;
}

// The object's text from its header to its "endobj".
QByteArrayView objectText(QByteArrayView tail, int number)
{
    const qsizetype start = findObject(tail, number);
    const qsizetype end = start < 0 ? -1 : tail.indexOf("endobj", start);
    return end < 0 ? QByteArrayView() : mid(tail, start, end - start);
}

// The integer after a key in a dictionary's text, or -1.
qint64 numberAfter(QByteArrayView text, QByteArrayView key)
{
    // Only the key's first occurrence is read; when no digits follow it, the conversion fails and
    // the result is -1.
    qsizetype at = text.indexOf(key);
    if (at < 0)
        return -1;
    at += key.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    qsizetype end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    bool ok = false;
    const qint64 value = mid(text, at, end - at).toLongLong(&ok);
    return ok ? value : -1;
}

// The name after a key, without its slash.
QByteArray nameAfter(QByteArrayView text, QByteArrayView key)
{
    qsizetype at = text.indexOf(key);
    if (at < 0)
        return {};
    at += key.size();
    return mid(text, at, tokenEnd(text, at) - at).toByteArray();
}

// The stream of a stream object with a direct length.
std::optional<QByteArrayView> streamOf(QByteArrayView tail, int number)
{
    const qsizetype start = findObject(tail, number);
    if (start < 0)
        return std::nullopt;
    // The stream must start after "stream" and one line feed, and its /Length must be a direct
    // integer read from the text before that marker. With the marker at 100 and /Length 50, the
    // data is bytes 107 to 156, and "\nendstream" must start at 157.
    const qsizetype marker = tail.indexOf("stream\n", start);
    const qint64 length = numberAfter(mid(tail, start, std::max<qsizetype>(marker - start, 0)), "/Length");
    if (marker < 0 || length < 0 || marker + 7 + length > tail.size())
        return std::nullopt;
    const QByteArrayView data = mid(tail, marker + 7, length);
    if (!mid(tail, marker + 7 + length).startsWith("\nendstream"))
        return std::nullopt;
    return data;
}

// How many glyph numbers a CID font's width array covers, or -1 when it has none (all glyphs have
// one width) or it cannot be read. Entries are `first [w1 w2 ...]` or `first last w`.
int widthArrayCount(QByteArrayView cidFont)
{
    // With /W [1 [500 600] 10 12 700], the inner array covers up to 1 + 2 = 3 and the triple up to
    // 12 + 1 = 13, so the result is 13.
    const qsizetype open = cidFont.indexOf("/W [");
    if (open < 0)
        return -1;
    qint64 count = 0;
    QList<qint64> operands;
    qint64 widths = -1; // widths read in an inner array, or -1 outside one
    for (qsizetype i = open + 4; i < cidFont.size();) {
        const char c = cidFont[i];
        if (c == '[') {
            // A nested '[' cannot be read, and neither can one that does not follow exactly one
            // starting number.
            if (widths >= 0 || operands.size() != 1)
                return -1;
            widths = 0;
            ++i;
        } else if (c == ']') {
            if (widths < 0)
                return operands.isEmpty() && count <= 0x10000 ? int(count) : -1;
            count = std::max(count, operands[0] + widths);
            operands.clear();
            widths = -1;
            ++i;
        } else if (isDelimiter(c)) {
            ++i;
        } else {
            const qsizetype end = tokenEnd(cidFont, i);
            const QByteArrayView token = mid(cidFont, i, end - i);
            i = end;
            if (widths >= 0) {
                ++widths;
                continue;
            }
            bool ok = true;
            // A triple's third operand is a width, which may be a real number, so it is stored as
            // 0 and never parsed.
            operands.append(operands.size() < 2 ? token.toLongLong(&ok) : 0);
            if (!ok || operands.back() < 0)
                return -1;
            if (operands.size() == 3) {
                count = std::max(count, operands[1] + 1);
                operands.clear();
            }
        }
    }
    // Reaching the end without the outer ']' counts as unreadable.
    return -1;
}

// The map and descendant object numbers stay -1 when their keys are missing from the dictionary.
struct Type0Font {
    QByteArray name;
    int map = -1;
    int descendant = -1;
};

QList<Type0Font> type0Fonts(QByteArrayView tail)
{
    QList<Type0Font> fonts;
    // Each "/Subtype /Type0" is extended back to the nearest " obj" and forward to "endobj" to get
    // the font dictionary's text.
    for (qsizetype at = tail.indexOf("/Subtype /Type0"); at >= 0; at = tail.indexOf("/Subtype /Type0", at + 1)) {
        const qsizetype end = tail.indexOf("endobj", at);
        const qsizetype start = tail.lastIndexOf(" obj", at);
        if (end < 0 || start < 0)
            continue;
        const QByteArrayView text = mid(tail, start, end - start);
        fonts.append({ nameAfter(text, "/BaseFont /"), int(numberAfter(text, "/ToUnicode")),
            int(numberAfter(text, "/DescendantFonts ["))});
    }
    return fonts;
}

// Whether the entries Qt wrote agree with the log: each names the glyph the log numbered so, and
// the font has as many glyphs as the log counted.
bool agrees(const UnicodeMap& map, const PdfGlyphLog::Face& face, int glyphCount)
{
    // A glyphCount of -1 skips the count check; otherwise the width array must cover exactly the
    // glyphs the log numbered.
    if (glyphCount >= 0 && glyphCount != face.glyphs.size())
        return false;
    for (const auto& [number, units] : map) {
        if (number >= face.glyphs.size())
            return false;
        if (number == 0 || units.size() != 1 || face.unsure.contains(number))
            continue; // 0 is the missing glyph, which the writer maps to U+0000 whatever the font says
        // Each single-unit entry is checked by asking the logged font which glyph draws that
        // character; it must be the glyph the log recorded under that number.
        const QList<quint32> glyph = face.font.glyphIndexesForString(QString(QChar(units[0])));
        if (glyph.size() != 1 || glyph[0] != face.glyphs[number])
            return false;
    }
    return true;
}

// The map with the log's characters beyond U+FFFF added for the numbers it leaves out; empty when
// none are added.
QByteArray completedMap(QByteArrayView cmap, const UnicodeMap& map, const PdfGlyphLog::Face& face)
{
    QList<QByteArray> entries;
    // Numbers that characterOf returns 0 for, and numbers already in the map, are skipped, so Qt's
    // entries stay as written; numbers stop at 0xFFFF because sources are written as four hex
    // digits.
    for (qsizetype number = 1; number < face.glyphs.size() && number <= 0xFFFF; ++number) {
        const char32_t c = face.characterOf(number);
        if (c == 0 || map.count(int(number)))
            continue;
        // U+1F600 becomes high D83D and low DE00, written together as one eight-digit target.
        const char16_t high = QChar::highSurrogate(c);
        const char16_t low = QChar::lowSurrogate(c);
        entries.append('<' + hex(uint(number), 4) + "> <" + hex(high, 4) + hex(low, 4) + ">\n");
    }
    const qsizetype end = cmap.indexOf("endcmap");
    if (entries.isEmpty() || end < 0)
        return {};
    QByteArray blocks;
    for (qsizetype i = 0; i < entries.size(); i += 100) { // at most 100 entries to a block
        // For example, 250 entries make blocks of 100, 100 and 50.
        const qsizetype n = std::min<qsizetype>(100, entries.size() - i);
        blocks += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype k = i; k < i + n; ++k)
            blocks += entries[k];
        blocks += "endbfchar\n";
    }
    // The blocks go just before "endcmap" so they fall inside the CMap's definition.
    return cmap.first(end).toByteArray() + blocks + mid(cmap, end).toByteArray();
}

} // namespace

QByteArray completion(const QByteArray& tail, qint64 tailOffset, const PdfGlyphLog& log)
{
    // The last trailer is used, and its startxref value becomes /Prev so readers can still reach
    // the original cross-reference.
    const qsizetype trailer = tail.lastIndexOf("\ntrailer");
    const qsizetype startxref = trailer < 0 ? -1 : tail.indexOf("\nstartxref", trailer);
    const qsizetype open = startxref < 0 ? -1 : tail.indexOf("<<", trailer);
    const qsizetype close = startxref < 0 ? -1 : tail.lastIndexOf(">>", startxref);
    if (open < 0 || close < open)
        return {};
    const QByteArray trailerKeys = tail.mid(open + 2, close - open - 2);
    const qint64 previousXref = numberAfter(mid(QByteArrayView(tail), startxref), "startxref");
    // A document that already has /Prev, or whose trailer lacks /Root, is left as it is.
    if (previousXref < 0 || trailerKeys.contains("/Prev") || !trailerKeys.contains("/Root"))
        return {};

    const QList<Type0Font> fonts = type0Fonts(tail);
    QByteArray update = "\n";
    QList<QPair<int, qint64>> offsets;
    for (const Type0Font& font : fonts) {
        const PdfGlyphLog::Face* face = log.face(font.name);
        // A base font name shared by more than one Type0 font cannot be matched to a single log
        // face, so those fonts are skipped.
        const bool unique = std::count_if(fonts.cbegin(), fonts.cend(),
                                [&](const Type0Font& f) { return f.name == font.name; })
            == 1;
        if (!face || !unique || font.map < 0)
            continue;
        const auto cmap = streamOf(tail, font.map);
        const auto map = cmap ? parseMap(*cmap) : std::nullopt;
        if (!map || !agrees(*map, *face, widthArrayCount(objectText(tail, font.descendant))))
            continue;
        const QByteArray completed = completedMap(*cmap, *map, *face);
        if (completed.isEmpty())
            continue;
        // The object's offset is the tail's start, plus the tail, plus the update so far, which
        // includes its leading line feed.
        offsets.append({ font.map, tailOffset + tail.size() + update.size() });
        update += QByteArray::number(font.map) + " 0 obj\n<< /Length " + QByteArray::number(completed.size())
            + " >>\nstream\n" + completed + "\nendstream\nendobj\n";
    }
    if (offsets.isEmpty())
        return {};
    // Sorting writes the one-entry subsections in ascending object order.
    std::sort(offsets.begin(), offsets.end());
    const qint64 xref = tailOffset + tail.size() + update.size();
    update += "xref\n";
    for (const auto& [number, offset] : offsets)
        update += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0')
            + " 00000 n \n";
    // The old trailer's keys are carried over unchanged; its /Size still fits because the replaced
    // objects keep their existing numbers.
    update += "trailer\n<<" + trailerKeys + "/Prev " + QByteArray::number(previousXref) + "\n>>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return update;
}

} // namespace pdfmaps

} // namespace bc
