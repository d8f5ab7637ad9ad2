/*
 * Runs a test a second time in a child of the test program that lives in a namespace of its own.
 * In the parent, sandboxStep restarts the program with the sandbox kind in an environment variable
 * and a filter naming the current test, then reads the child's merged output to decide on pass,
 * skip or failure. In the child, enterSandboxFromEnvironment, called from main before any thread
 * exists, does the unshare and records in entered() whether it worked; sandboxStep reads that flag
 * later. SmallDisk mounts a size-capped tmpfs inside an own-mounts child and can fill it to the
 * last byte.
 */
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace bctest {

namespace {

constexpr const char* kVariable = "BRINDLE_TEST_SANDBOX";

// These names are the values that the variable carries from the parent to the child.
const char* name(Sandbox kind) { return kind == Sandbox::ordinaryUser ? "ordinary-user" : "own-mounts"; }

// Whether this process is a sandboxed child, and whether it got into its sandbox.
bool& entered()
{
    // Set once by enterSandboxFromEnvironment and read by sandboxStep in the same process.
    static bool value = false;
    return value;
}

bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A short write counts as a failure, since each map file must be written in one write.
    const bool ok = ::write(fd, text.constData(), text.size()) == text.size();
    ::close(fd);
    return ok;
}

bool enterOwnMounts()
{
    // The ids are read before unshare: inside a new user namespace, until the maps are written,
    // they no longer name the caller.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        // Root may already mount, so it only needs a mount namespace of its own.
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
        // An ordinary user becomes root of a user namespace of its own, which may mount.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // setgroups must be denied before an unprivileged process may write gid_map. Each map line
        // makes the caller root inside: "0 1000 1" maps id 0 inside to 1000 outside, for one id.
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
            return false;
    }
    // Mounts made here stay here.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace

void enterSandboxFromEnvironment()
{
    const QByteArray kind = qgetenv(kVariable);
    // An ordinary user is already bound by permission bits. Root unshares a user namespace with no
    // maps and so loses its power over files.
    if (kind == name(Sandbox::ordinaryUser))
        entered() = ::geteuid() != 0 || ::unshare(CLONE_NEWUSER) == 0;
    else if (kind == name(Sandbox::ownMounts))
        entered() = enterOwnMounts();
}

SandboxStep sandboxStep(Sandbox kind)
{
    SandboxStep step;
    const QByteArray current = qgetenv(kVariable);
    if (!current.isEmpty()) {
        // In a child, the test goes on only when the sandbox was entered and it is the kind this
        // test asks for. Otherwise it is skipped, and the message reaches the parent through the
        // output.
        step.goOn = entered() && current == name(kind);
        step.skip = !step.goOn;
        if (step.skip)
            step.message = QStringLiteral("this machine does not let a process enter a %1 sandbox")
                               .arg(QString::fromLatin1(name(kind)));
        return step;
    }
    // A non-root process is bound by permission bits already, so it runs the test in place.
    if (kind == Sandbox::ordinaryUser && ::geteuid() != 0) {
        step.goOn = true;
        return step;
    }

    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QString fullName = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kVariable), QString::fromLatin1(name(kind)));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter names this one test; it runs in the child also when it is disabled here.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=") + fullName, QStringLiteral("--gtest_also_run_disabled_tests") });
    // Waits at most 100 s; a child that hangs is killed and reported as a failure.
    const bool finished = child.waitForFinished(100000);
    const QString output = QString::fromUtf8(child.readAll());
    if (!finished) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the sandboxed run did not finish:\n" << output.toStdString();
    } else if (output.contains(QStringLiteral("[  SKIPPED ]"))) {
        step.skip = true;
        step.message = QStringLiteral("skipped in the sandbox:\n") + output;
    } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0
        || !output.contains(QStringLiteral("[  PASSED  ] 1 test"))) {
        ADD_FAILURE() << "the sandboxed run failed:\n" << output.toStdString();
    }
    // goOn stays false in the parent, so the macro returns without running the test body a second
    // time.
    return step;
}

SmallDisk::SmallDisk(const QString& folder, qint64 bytes) : m_folder(folder)
{
    QDir().mkpath(folder);
    // size caps the tmpfs at that many bytes; mode sets its root folder to 0700.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
        == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/.filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Writes in sizes 65536, 32768, …, 1, each repeated until a write falls short, so the last few
    // free bytes are taken too.
    const QByteArray block(65536, 'f');
    // Big blocks first, then ever smaller ones, to the last free byte.
    for (qsizetype size = block.size(); size >= 1; size /= 2)
        while (::write(fd, block.constData(), size) == size) { }
    ::close(fd);
    // A short write marks the disk as full rather than an error, so the result only tells whether
    // the file could be opened.
    return true;
}

// Removing the filler gives its space back to the disk.
void SmallDisk::free() { QFile::remove(m_folder + QStringLiteral("/.filler")); }

} // namespace bctest
