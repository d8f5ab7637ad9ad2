#include "export/CsvWriter.h"

#include "export/ExportDates.h"
#include "export/ExportPrivacy.h"

namespace bc {

namespace {

bool needsQuotes(const QString& field)
{
    for (QChar c : field) {
        const char16_t u = c.unicode();
        if (u == u';' || u == u'"' || u == u'\n' || u == u'\r')
            return true;
    }
    return false;
}

} // namespace

void CsvWriter::appendEscaped(QString& out, const QString& field)
{
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out += u'"';
    for (QChar c : field) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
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
        text += u';';
        appendEscaped(text, n.appName);
        text += u';';
        appendEscaped(text, n.appBundleId);
        text += u';';
        appendEscaped(text, mask ? hidden : n.title);
        text += u';';
        appendEscaped(text, mask ? hidden : n.body);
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
