#pragma once
// The sqlite3 shell as the yardstick of the benchmarks: how long it takes for the same statement
// on the same database file, or for ".backup" of that file, set beside our own figure.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <sched.h>

namespace bcbench {

// Keeps the calling thread on the processor it runs on until the end of the scope, and with it
// every process it starts meanwhile (a child takes its parent's processors): our side and the
// shell's then run on one processor. The processors of one machine can differ in speed (cores of
// two kinds; virtual processors whose host cores are busy with other work, one of eight seen 1.6
// times slower than the rest, a different one from minute to minute), and a ratio of two figures
// taken on two of them is the ratio of their speeds as much as of the work.
class SameProcessor {
public:
    SameProcessor()
    {
        m_restore = ::sched_getaffinity(0, sizeof m_before, &m_before) == 0;
        m_processor = ::sched_getcpu();
        if (!m_restore || m_processor < 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(m_processor, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0)
            m_processor = -1;
    }
    ~SameProcessor()
    {
        if (m_restore)
            ::sched_setaffinity(0, sizeof m_before, &m_before);
    }
    SameProcessor(const SameProcessor&) = delete;
    SameProcessor& operator=(const SameProcessor&) = delete;

    // The processor both sides run on; -1 when the thread could not be kept on one.
    int processor() const { return m_processor; }

private:
    cpu_set_t m_before;
    bool m_restore = false;
    int m_processor = -1;
};

struct ShellTime {
    double realMs = -1;    // the shell prints real time in whole milliseconds
    double cpuMs = -1;     // user + sys, finer grained
};

// Runs the statement `runs` times in one sqlite3 shell session with ".timer on" after the setup
// lines (output mode, output file); the times of each run in ms, in the order run, or none when
// the shell is missing or failed. `sql` may start with dot commands that each run repeats (such as
// ".once FILE", which sends the statement's output alone to a file made empty first); the shell
// times the statement only.
inline QList<ShellTime> shellRuns(const QString& path, const QString& sql, const QByteArray& setup = ".output /dev/null\n",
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
    QList<ShellTime> times;
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        times.append({ m.captured(1).toDouble() * 1000.0, (m.captured(2).toDouble() + m.captured(3).toDouble()) * 1000.0 });
    }
    return times;
}

// The best of several runs, real and CPU time each on its own; -1 when there are none.
inline ShellTime bestOf(const QList<ShellTime>& runs)
{
    ShellTime best;
    for (const ShellTime& t : runs) {
        best.realMs = best.realMs < 0 ? t.realMs : std::min(best.realMs, t.realMs);
        best.cpuMs = best.cpuMs < 0 ? t.cpuMs : std::min(best.cpuMs, t.cpuMs);
    }
    return best;
}

// The best of shellRuns(); -1 when the shell is missing.
inline ShellTime shellTime(const QString& path, const QString& sql, const QByteArray& setup = ".output /dev/null\n",
    int runs = 7)
{
    return bestOf(shellRuns(path, sql, setup, runs));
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
