#pragma once
// The plain-text report's bytes: a title block with the generation time and the total, the
// notifications grouped by day (newest day first, each day's notifications in the order given),
// a closing rule and a footer. UTF-8 without a byte order mark, lines joined by a line feed,
// none after the last line.

#include "store/CapturedNotification.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace bc {

class ExportDates;
struct ExportPrivacy;

class TextReportWriter {
public:
    static QByteArray build(const QList<CapturedNotification>& notifications, bool includePrivate,
        const ExportPrivacy& privacy, ExportDates& dates, const QDateTime& generatedAt);

    // The address at the end of the footer line.
    static QString webAddress() { return QStringLiteral("https://kiv.com/brindlecast"); }
};

} // namespace bc
