#pragma once
// What is wrong with the program's own files: a settings file that could not be read (and was
// moved aside) or cannot be saved, an archive that cannot be written. Each problem is told once:
// a warning in the diagnostics log and a line on standard error at once, and a message for the
// user (at launch, once the first window is up).

#include "platform/UserDefaults.h"
#include "store/DiagnosticEntry.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace bc {

class CofraStore;
class DiagnosticsStore;
struct ArchiveOpenProblem;

class FileProblems {
public:
    struct Problem {
        DiagnosticEntry::Category category = DiagnosticEntry::Category::system;
        QString logLine;   // for the diagnostics log and standard error (English, as the log is)
        QString text;      // the message for the user
        QString details;
    };

    FileProblems() = default;
    FileProblems(const UserDefaults& settings, const CofraStore& archive);

    // A save of the settings that failed.
    static FileProblems settingsNotSaved(const UserDefaults::SaveFailure& failure);

    bool isEmpty() const { return m_problems.isEmpty(); }
    // The other's problems after these.
    void append(const FileProblems& other) { m_problems += other.m_problems; }

    // A warning in the log and a line through printError for each problem.
    void log(DiagnosticsStore& diagnostics, const std::function<void(const QString&)>& printError) const;
    // One alert per problem, which does not wait for the user: over parent when there is one.
    void showMessages(QWidget* parent) const;

    // The user's words for why the archive cannot be written.
    static QString archiveReason(const ArchiveOpenProblem& problem);

private:
    QList<Problem> m_problems;
};

} // namespace bc
