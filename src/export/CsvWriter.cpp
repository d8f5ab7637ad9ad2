#include "export/CsvWriter.h"

#include "export/ExportDates.h"
#include "export/ExportPrivacy.h"

#include <algorithm>
#include <array>

namespace bc {

namespace {

bool needsQuotes(QStringView field)
{
    for (QChar c : field) {
        const char16_t u = c.unicode();
        if (u == u';' || u == u'"' || u == u'\n' || u == u'\r')
            return true;
    }
    return false;
}

// The most characters a field can take once written: every one a quote, and the two around it.
qsizetype mostWritten(QStringView field) { return 2 * field.size() + 2; }

// Writes the field at `out`, which has room for mostWritten(field) characters; the end of what
// was written.
QChar* writeEscaped(QChar* out, QStringView field)
{
    if (!needsQuotes(field))
        return std::copy(field.begin(), field.end(), out);
    *out++ = u'"';
    for (QChar c : field) {
        if (c == u'"')
            *out++ = u'"';
        *out++ = c;
    }
    *out++ = u'"';
    return out;
}

// Makes room for `most` characters at the end of `text`; where they start.
QChar* makeRoom(QString& text, qsizetype most)
{
    const qsizetype at = text.size();
    text.resize(at + most);
    return text.data() + at;
}

// Gives back what was left of the room: `end` is where the writing ended.
void keepUpTo(QString& text, const QChar* end) { text.truncate(end - text.constData()); }

} // namespace

void CsvWriter::appendEscaped(QString& out, const QString& field)
{
    keepUpTo(out, writeEscaped(makeRoom(out, mostWritten(field)), field));
}

QString CsvWriter::escape(const QString& field)
{
    QString out;
    appendEscaped(out, field);
    return out;
}

bool CsvWriter::write(const ExportSink& sink, const QList<CapturedNotification>& notifications, bool includePrivate,
    const ExportPrivacy& privacy, ExportDates& dates)
{
    ExportChunks chunks(sink);
    QString& text = chunks.text();
    // The byte order mark goes in as U+FEFF, so the file's bytes come from one conversion.
    text += QStringLiteral("\uFEFFDate;Time;App;Bundle ID;Title;Body");

    const QString hidden = ExportPrivacy::hiddenText();
    for (const CapturedNotification& n : notifications) {
        const bool mask = privacy.masks(n.appBundleId, includePrivate);
        text += u'\n';
        dates.appendDayKey(text, n.timestamp);
        text += u';';
        dates.appendTimeOfDay(text, n.timestamp);
        // The text fields, each after its separator, written into room made for them at once.
        const std::array<const QString*, 4> fields { &n.appName, &n.appBundleId, mask ? &hidden : &n.title,
            mask ? &hidden : &n.body };
        qsizetype most = 0;
        for (const QString* field : fields)
            most += 1 + mostWritten(*field);
        QChar* out = makeRoom(text, most);
        for (const QString* field : fields) {
            *out++ = u';';
            out = writeEscaped(out, *field);
        }
        keepUpTo(text, out);
        if (!chunks.maybeFlush())
            return false;
    }
    return chunks.flush();
}

QByteArray CsvWriter::build(const QList<CapturedNotification>& notifications, bool includePrivate,
    const ExportPrivacy& privacy, ExportDates& dates)
{
    QByteArray out;
    write(ExportChunks::into(out), notifications, includePrivate, privacy, dates);
    return out;
}

} // namespace bc
