/*
 * Turns problems with the program's own files into entries that can be both logged and shown to
 * the user. The constructor gathers them at launch from the settings store and the archive.
 * settingsNotSaved builds a one-entry list for a later failed save, and append joins lists in
 * order. Each entry carries an English log line, which log writes to the diagnostics store and
 * optionally to standard error. It also carries localized text and details, which showMessages
 * turns into one warning alert per entry.
 */
#include "app/FileProblems.h"

#include "platform/Alerts.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"

#include <QDir>
#include <sqlite3.h>

namespace bc {

FileProblems::FileProblems(const UserDefaults& settings, const CofraStore& archive)
{
    if (const auto& unreadable = settings.unreadableFile()) {
        Problem p;
        p.category = DiagnosticEntry::Category::system;
        p.text = L10n::text(QStringLiteral("files.settings.text"));
        // An empty keptAs means the unreadable file could not be moved aside and stays where it
        // was. The log and details then name its own path and say that settings are not saved this
        // session; otherwise they name where the copy went.
        if (!unreadable->keptAs.isEmpty()) {
            p.logLine = QStringLiteral("Settings file %1 could not be read (%2); moved to %3, started with default settings")
                            .arg(unreadable->path, unreadable->reason, unreadable->keptAs);
            p.details = L10n::format(QStringLiteral("files.settings.keptAs"), QDir::toNativeSeparators(unreadable->keptAs));
        } else {
            p.logLine = QStringLiteral("Settings file %1 could not be read (%2); left in place, settings are not saved in this session")
                            .arg(unreadable->path, unreadable->reason);
            p.details = L10n::format(QStringLiteral("files.settings.notMoved"), QDir::toNativeSeparators(unreadable->path),
                unreadable->reason);
        }
        m_problems.append(p);
    }
    if (const auto& problem = archive.openProblem()) {
        Problem p;
        p.category = DiagnosticEntry::Category::cofra;
        p.logLine = QStringLiteral("Archive %1 cannot be written (%2); nothing is captured into it in this session")
                        .arg(archive.dbPath(), problem->message);
        p.text = L10n::text(QStringLiteral("files.archive.text"));
        p.details = L10n::format(QStringLiteral("files.archive.details"), QDir::toNativeSeparators(archive.dbPath()),
            archiveReason(*problem));
        m_problems.append(p);
    }
}

FileProblems FileProblems::settingsNotSaved(const UserDefaults::SaveFailure& failure)
{
    // A link is assumed when the save was written to a different path than the settings path. With
    // path a and writtenAt b, the log reads "Settings file a (a link to b) could not be saved ..."
    // and the details show a, an arrow, then b.
    const bool throughLink = failure.writtenAt != failure.path;
    Problem p;
    p.category = DiagnosticEntry::Category::system;
    p.logLine = QStringLiteral("Settings file %1%2 could not be saved (%3); settings changed in this session may not be kept")
                    .arg(failure.path,
                        throughLink ? QStringLiteral(" (a link to %1)").arg(failure.writtenAt) : QString(),
                        failure.reason);
    p.text = L10n::text(QStringLiteral("files.settings.unsaved.text"));
    const QString where = throughLink
        ? QDir::toNativeSeparators(failure.path) + QStringLiteral(" \u2192 ") + QDir::toNativeSeparators(failure.writtenAt)
        : QDir::toNativeSeparators(failure.path);
    p.details = L10n::format(QStringLiteral("files.settings.unsaved.details"), where, failure.reason);
    FileProblems problems;
    problems.m_problems.append(p);
    return problems;
}

QString FileProblems::archiveReason(const ArchiveOpenProblem& problem)
{
    // Exact extended codes are tried first. Otherwise the mask below would turn
    // SQLITE_READONLY_DIRECTORY into SQLITE_READONLY (the companion wording), and
    // SQLITE_IOERR_SHMSIZE into SQLITE_IOERR, which is not listed and would get the generic text.
    switch (problem.code) {
    case SQLITE_READONLY:
        return L10n::text(QStringLiteral("files.archive.reason.readOnlyFile"));
    case SQLITE_READONLY_DIRECTORY:
        return L10n::text(QStringLiteral("files.archive.reason.readOnlyFolder"));
    case SQLITE_IOERR_SHMSIZE:
        // The shared-memory companion could not grow: the disk is full.
        return L10n::text(QStringLiteral("files.archive.reason.full"));
    default:
        break;
    }
    // Masking with 0xff keeps SQLite's primary result code, so any other extended read-only code
    // lands on the companion wording.
    switch (problem.code & 0xff) {
    case SQLITE_READONLY:
        return L10n::text(QStringLiteral("files.archive.reason.readOnlyCompanion"));
    case SQLITE_NOTADB:
        return L10n::text(QStringLiteral("files.archive.reason.notADatabase"));
    case SQLITE_CORRUPT:
        return L10n::text(QStringLiteral("files.archive.reason.corrupt"));
    case SQLITE_FULL:
        return L10n::text(QStringLiteral("files.archive.reason.full"));
    case SQLITE_CANTOPEN:
        return L10n::text(QStringLiteral("files.archive.reason.cantOpen"));
    default:
        return L10n::format(QStringLiteral("files.archive.reason.other"), problem.message);
    }
}

void FileProblems::log(DiagnosticsStore& diagnostics, const std::function<void(const QString&)>& printError) const
{
    for (const Problem& p : m_problems) {
        diagnostics.log(p.logLine, DiagnosticEntry::Level::warning, p.category);
        // Without a printError only the diagnostics store gets the line; the standard-error line
        // is prefixed with the category's raw value in brackets.
        if (printError)
            printError(QStringLiteral("[%1] %2").arg(DiagnosticEntry::rawValue(p.category), p.logLine));
    }
}

void FileProblems::showMessages(QWidget* parent) const
{
    for (const Problem& p : m_problems)
        Alerts::shared().present(parent, Alert { Alert::Style::warning, p.text, p.details, {} });
}

} // namespace bc
