#pragma once
// Writes the export files and asks where they go. One process-wide instance holding nothing; the
// export sheet is its only caller: it asks for a destination on the main thread, then runs the
// writer of the chosen format on a worker thread.
//
// Every writer masks hidden content with "[hidden]" (unless the user confirmed exporting it in
// clear) and writes the file private and whole: piece by piece into a temporary file created 0600
// beside the destination, renamed over it when complete, so no export holds its whole file in
// memory. A failed write leaves an
// existing file at the destination as it was. The privacy settings come with the call, read on
// the main thread when the export started.
//
// No export ever replaces one of the program's own files: the save panel refuses them (see
// SavePanel::choose), and every writer refuses them once more as it writes (PrivateFile checks
// the destination when it opens and again just before the rename), whatever name leads there,
// with refusalMessage(): "export.error.liveArchive" or "export.error.settingsFile"; nothing is
// written. The destination is replaced by its name: a symbolic link there is replaced by the
// export, never followed.

#include "export/ExportFormat.h"
#include "export/ExportPrivacy.h"
#include "export/ExportResult.h"
#include "platform/SavePanel.h"
#include "store/CapturedNotification.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <memory>

class QWidget;

namespace bc {

class ExportManager {
public:
    ExportManager() = default;
    virtual ~ExportManager() = default;
    ExportManager(const ExportManager&) = delete;
    ExportManager& operator=(const ExportManager&) = delete;

    static ExportManager& shared();
    // Tests put their own manager in place.
    static void setShared(std::unique_ptr<ExportManager> instance);

    // The plain-text report. Failure: "Could not write TXT: " and the system's error text.
    virtual ExportResult exportText(const QList<CapturedNotification>& notifications, bool includePrivate,
        const QString& destination, const ExportPrivacy& privacy);
    // The CSV file. Failure: "Could not write CSV: " and the system's error text.
    virtual ExportResult exportCSV(const QList<CapturedNotification>& notifications, bool includePrivate,
        const QString& destination, const ExportPrivacy& privacy);
    // Asks where to save, in a modal save panel that proposes defaultFileName(format) and adds no
    // extension: the chosen path, none when the user cancels, or the refusal of one of the
    // program's own files. Main thread.
    virtual SaveChoice chooseDestination(ExportFormat format, QWidget* parent = nullptr);
    // What the export sheet says of a refused destination.
    static QString refusalMessage(SaveChoice::Refusal refusal);

    // The PDF report. Failure of any kind: "Unable to generate PDF.".
    ExportResult exportPDF(const QList<CapturedNotification>& notifications, bool includePrivate,
        const QString& destination, const ExportPrivacy& privacy);
    // The writer of the format.
    ExportResult exportAs(ExportFormat format, const QList<CapturedNotification>& notifications, bool includePrivate,
        const QString& destination, const ExportPrivacy& privacy);

    // "Brindlecast_2026-03-05.csv": the day in the user's locale, then the format's extension.
    static QString defaultFileName(ExportFormat format, const QDate& day = QDate::currentDate(),
        const QLocale& locale = QLocale());
    // A CSV field as written (see CsvWriter).
    static QString csvEscape(const QString& field);
};

} // namespace bc
