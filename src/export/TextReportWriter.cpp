/*
 * Builds the plain-text report in the text buffer of ExportChunks and hands it to the sink in
 * pieces, checking after each notification whether a piece should go out. DayGroups supplies each
 * day's key and the indices of its notifications, and masking of title and body is decided per
 * notification. build runs write into a byte array.
 */
#include "export/TextReportWriter.h"

#include "export/DayGroups.h"
#include "export/ExportDates.h"
#include "export/ExportPrivacy.h"

namespace bc {

bool TextReportWriter::write(const ExportSink& sink, const QList<CapturedNotification>& notifications,
    bool includePrivate, const ExportPrivacy& privacy, ExportDates& dates, const QDateTime& generatedAt)
{
    // Both rules are 60 characters long: box-drawing horizontals around the report, middle dots
    // under each day header.
    const QString heavyRule(60, QChar(0x2500));
    const QString dayRule(60, QChar(0x00B7));
    const QString hidden = ExportPrivacy::hiddenText();

    ExportChunks chunks(sink);
    QString& text = chunks.text();

    text += QStringLiteral("Brindlecast \u2014 Notification Archive\n");
    text += QStringLiteral("Generated : ") + dates.textReportStamp(generatedAt) + u'\n';
    text += QStringLiteral("Total     : ") + DayGroups::countText(notifications.size()) + u'\n';
    text += heavyRule + u'\n';
    text += u'\n';

    for (const DayGroup& day : DayGroups::of(notifications, dates)) {
        text += QStringLiteral("\u25B8 ") + day.key + QStringLiteral("  (") + DayGroups::countText(day.indices.size())
            + QStringLiteral(")\n");
        text += dayRule + u'\n';
        for (qsizetype i : day.indices) {
            const CapturedNotification& n = notifications.at(i);
            const bool mask = privacy.masks(n.appBundleId, includePrivate);
            // The references bind either to the shared hidden text or to the notification's own
            // fields, so neither title nor body is copied here.
            const QString& title = mask ? hidden : n.title;
            const QString& body = mask ? hidden : n.body;
            dates.appendTimeOfDay(text, n.timestamp);
            text += QStringLiteral("  [");
            text += n.appName;
            text += QStringLiteral("]\n");
            // An empty title leaves out its line; a body equal to the title is not repeated, which
            // also keeps masked rows to a single hidden line.
            if (!title.isEmpty()) {
                text += QStringLiteral("  ");
                text += title;
                text += u'\n';
            }
            if (!body.isEmpty() && body != title) {
                // Every piece between line feeds is a line of its own, indented.
                qsizetype start = 0;
                // "a\nb\n" gives "  a", "  b" and a last line of just two spaces, since the text
                // after the final line feed is printed as well.
                while (true) {
                    const qsizetype end = body.indexOf(u'\n', start);
                    text += QStringLiteral("  ");
                    text += QStringView(body).mid(start, end < 0 ? -1 : end - start);
                    text += u'\n';
                    if (end < 0)
                        break;
                    start = end + 1;
                }
            }
            text += u'\n';
            // The sink is offered a piece only between notifications, and a refusal stops the
            // report there.
            if (!chunks.maybeFlush())
                return false;
        }
    }

    text += heavyRule + u'\n';
    text += QStringLiteral("End of report \u2014 Brindlecast \u00B7 ") + webAddress();
    return chunks.flush();
}

QByteArray TextReportWriter::build(const QList<CapturedNotification>& notifications, bool includePrivate,
    const ExportPrivacy& privacy, ExportDates& dates, const QDateTime& generatedAt)
{
    QByteArray out;
    write(ExportChunks::into(out), notifications, includePrivate, privacy, dates, generatedAt);
    return out;
}

} // namespace bc
