#pragma once
// The plain-text report's bytes: a title block with the generation time and the total, the
// notifications grouped by day (newest day first, each day's notifications in the order given),
// a closing rule and a footer. UTF-8 without a byte order mark, lines joined by a line feed,
// none after the last line. The bytes go out in pieces, as the CSV file's do (ExportChunks).

#include "export/ExportChunks.h"
#include "store/CapturedNotification.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace bc {

class ExportDates;
struct ExportPrivacy;

class TextReportWriter {
public:
    // Hands the report's bytes to `sink` piece by piece; false as soon as the sink refuses one.
    static bool write(const ExportSink& sink, const QList<CapturedNotification>& notifications, bool includePrivate,
        const ExportPrivacy& privacy, ExportDates& dates, const QDateTime& generatedAt);
    // The whole report's bytes.
    static QByteArray build(const QList<CapturedNotification>& notifications, bool includePrivate,
        const ExportPrivacy& privacy, ExportDates& dates, const QDateTime& generatedAt);

    // The address at the end of the footer line.
    static QString webAddress() { return QStringLiteral("https://kiv.com/brindlecast"); }
};

} // namespace bc
