#pragma once
// The CSV file's bytes: a UTF-8 byte order mark, the header "Date;Time;App;Bundle ID;Title;Body",
// then one record per notification in the order given, fields joined by ';' and records by a
// line feed, with no line feed after the last one. Text fields holding ';', '"', a line feed or a
// carriage return are quoted; nothing else is changed (spreadsheets and scripts read the plain
// values).
//
// The bytes go out in pieces of about ExportChunks::kChars characters (a piece ends after a whole
// record), so a file of any length needs no more memory than a piece and its longest record.

#include "export/ExportChunks.h"
#include "store/CapturedNotification.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace bc {

class ExportDates;
struct ExportPrivacy;

class CsvWriter {
public:
    // Hands the file's bytes to `sink` piece by piece; false as soon as the sink refuses one.
    static bool write(const ExportSink& sink, const QList<CapturedNotification>& notifications, bool includePrivate,
        const ExportPrivacy& privacy, ExportDates& dates);
    // The whole file's bytes.
    static QByteArray build(const QList<CapturedNotification>& notifications, bool includePrivate,
        const ExportPrivacy& privacy, ExportDates& dates);

    // The text written for a field: the string itself, or quoted with its quotes doubled.
    static QString escape(const QString& field);
    static void appendEscaped(QString& out, const QString& field);
};

} // namespace bc
