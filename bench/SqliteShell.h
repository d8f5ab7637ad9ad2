#pragma once
// The sqlite3 shell as the yardstick of the benchmarks: how long it takes for the same statement
// on the same database file, or for ".backup" of that file, set beside our own figure.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <algorithm>

namespace bcbench {

struct ShellTime {
    double realMs = -1;    // the shell prints real time in whole milliseconds
    double cpuMs = -1;     // user + sys, finer grained
};

// Runs the statement `runs` times in the sqlite3 shell with ".timer on" after the setup lines
// (output mode, output file); the best times in ms, or -1 when the shell is missing.
inline ShellTime shellTime(const QString& path, const QString& sql, const QByteArray& setup = ".output /dev/null\n",
    int runs = 7)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, { QStringLiteral("-readonly"), path });
    if (!p.waitForStarted(5000))
        return {};
    QByteArray script = ".timer on\n" + setup;
    for (int i = 0; i < runs; ++i)
        script += sql.toUtf8() + '\n';
    p.write(script);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return {};
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    static const QRegularExpression re(QStringLiteral("Run Time: real ([0-9.]+) user ([0-9.]+) sys ([0-9.]+)"));
    ShellTime best;
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        const double real = m.captured(1).toDouble() * 1000.0;
        const double cpu = (m.captured(2).toDouble() + m.captured(3).toDouble()) * 1000.0;
        best.realMs = best.realMs < 0 ? real : std::min(best.realMs, real);
        best.cpuMs = best.cpuMs < 0 ? cpu : std::min(best.cpuMs, cpu);
    }
    return best;
}


// One run of the shell's ".backup" of a database into a new file, and one run that starts, opens
// the file and ends without copying, each in wall time (ms); the copy costs the difference. -1
// when the shell is missing or fails.
struct ShellBackupRun {
    double copyMs = -1;
    double idleMs = -1;
};

inline ShellBackupRun shellBackupRun(const QString& database, const QString& destination)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (exe.isEmpty())
        return {};
    const auto run = [&](const QString& command) {
        QFile::remove(destination);
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(exe, { database, command });
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return -1.0;
        return t.nsecsElapsed() / 1e6;
    };
    ShellBackupRun r;
    r.copyMs = run(QStringLiteral(".backup '%1'").arg(destination));
    r.idleMs = run(QStringLiteral(".databases"));
    QFile::remove(destination);
    if (r.copyMs < 0 || r.idleMs < 0)
        return {};
    return r;
}

} // namespace bcbench
