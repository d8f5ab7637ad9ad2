#pragma once
// Small helpers shared by the test programs.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace bctest {

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The program as built next to the test programs; empty when it is not there.
inline QString builtProgram()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../brindlecast");
    return QFile::exists(path) ? path : QString();
}

// Starts the built program on the offscreen platform with the test's HOME and XDG folders.
inline void startProgram(QProcess& process)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(builtProgram(), {});
}

// Asks a program started by a test to end, and ends it when it does not within 5 s.
inline void endProcess(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

inline QString sourceDir() { return QStringLiteral(BRINDLE_SOURCE_DIR); }

// The frames a database's write-ahead log holds, from the page size in its header and its length
// (0 without a log). A log of fewer frames than the archive's checkpoint size has never started
// a background checkpoint. SQLite locks the database and its -shm, never the log, so reading
// the log here leaves the locks of the program's connections alone.
inline qint64 walFrames(const QString& dbPath)
{
    QFile wal(dbPath + QStringLiteral("-wal"));
    if (!wal.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = wal.read(32);
    if (header.size() < 32)
        return 0;
    const auto byte = [&](int i) { return qint64(static_cast<unsigned char>(header[i])); };
    const qint64 pageSize = byte(8) << 24 | byte(9) << 16 | byte(10) << 8 | byte(11);
    return pageSize > 0 ? (wal.size() - 32) / (24 + pageSize) : 0;
}

// A file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes to a file (its folders created); false when it cannot.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Moves a file onto a path in one step, replacing what is there, as rename(2) does (QFile::rename
// refuses a destination that exists).
inline bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The permission bits of a file or folder; 0 when there is none.
inline mode_t fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// What lies at the path itself, a link not followed; st_mode 0 when there is nothing.
inline struct stat lstatOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

// The account (nobody) that tests running as root give files and processes of another account.
constexpr uid_t kNobody = 65534;

// Sets an environment variable for one scope (a null value unsets it); restores it afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A folder of a short path for one scope, removed with what it holds at its end, for a test that
// places local sockets below it: a socket's name holds at most 107 bytes, and the test's own
// folders lie as deep as the temporary folder it was given (TMPDIR) makes them. Made in /tmp, the
// short folder every system has, or in the temporary folder where /tmp cannot be written in.
class ShortFolder {
public:
    ShortFolder() : m_dir(QStringLiteral("/tmp/bc-XXXXXX"))
    {
        if (!m_dir.isValid())
            m_fallback.emplace();
    }
    ShortFolder(const ShortFolder&) = delete;
    ShortFolder& operator=(const ShortFolder&) = delete;

    bool isValid() const { return m_fallback ? m_fallback->isValid() : m_dir.isValid(); }
    QString path() const { return m_fallback ? m_fallback->path() : m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::optional<QTemporaryDir> m_fallback;
};

// A runtime folder (XDG_RUNTIME_DIR) for one scope in a short folder of the user's own, for a
// test that starts the program (startProgram): the program's socket lies there, whatever
// temporary folder the tests run in. The program refuses to start where no place holds a socket.
class ShortRuntimeFolder {
public:
    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }

private:
    ShortFolder m_folder; // made 0700, as a runtime folder is
    ScopedVariable m_variable { "XDG_RUNTIME_DIR", m_folder.path() };
};

// Sets the process time zone (TZ, e.g. "Europe/Berlin") for one scope; restores it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) : m_tz("TZ", QString::fromLatin1(tz)) { tzset(); }

private:
    // Destroyed after m_tz: the C library reads the zone again once TZ is restored.
    struct ZoneReread {
        ~ZoneReread() { tzset(); }
    } m_reread;
    ScopedVariable m_tz;
};

// Switches the C library's locale (LC_ALL) for one scope, as QCoreApplication's
// setlocale(LC_ALL, "") would under that user locale; ok() is false when the locale is missing.
class ScopedCLocale {
public:
    explicit ScopedCLocale(const char* name)
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_old = current ? current : "C";
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedCLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool ok() const { return m_ok; }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    std::string m_old;
    bool m_ok = false;
};

} // namespace bctest

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
