#pragma once
// What was wrong with the program's own files when it started: a settings file that could not
// be read (and was moved aside), an archive that cannot be written. Each problem is told once at
// launch: a warning in the diagnostics log and a line on standard error at once, and a message
// for the user once the first window is up.

#include "store/DiagnosticEntry.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace bc {

class CofraStore;
class DiagnosticsStore;
class UserDefaults;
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

    bool isEmpty() const { return m_problems.isEmpty(); }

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
