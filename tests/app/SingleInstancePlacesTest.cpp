// Where a copy listens: a place where no socket can work (a name longer than a local socket's can
// be, a runtime folder that cannot be written in, a folder standing at the socket's name) is
// passed for the next, the same one for every copy of the user, so that the program starts and a
// second copy still finds the first. Only when no place works does a copy refuse, naming each.
// Run as an ordinary account: a folder's mode binds nobody who runs as root.

#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "support/Sandbox.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <sys/stat.h>
#include <unistd.h>

using namespace bc;
using bctest::lstatOf;
using bctest::ScopedVariable;

namespace {

// The most bytes a local socket's name can have here: its address holds 108 with the closing
// zero, and Qt's local sockets take one fewer than that.
constexpr int kLongestSocketName = 106;

enum class Runtime { nameOfMostBytes, nameTooLong, unset, readOnly, folderAtSocketName };
enum class Temp { usable, nameTooLong };
enum class Data { usable, nameTooLong };
// Where the socket is to lie.
enum class At { runtime, temp, data };

struct Case {
    const char* what;
    Runtime runtime;
    Temp temp;
    At at;
};

const Case kSetups[] = {
    { "a runtime folder where the socket's name has 106 bytes, the most it can", Runtime::nameOfMostBytes,
        Temp::usable, At::runtime },
    { "a runtime folder where the socket's name would have 107 bytes", Runtime::nameTooLong, Temp::usable, At::temp },
    { "no runtime folder, and a temporary folder where the socket's name would have 107 bytes", Runtime::unset,
        Temp::nameTooLong, At::data },
    { "a runtime folder that cannot be written in (0500)", Runtime::readOnly, Temp::usable, At::temp },
    { "a folder at the socket's name in the runtime folder", Runtime::folderAtSocketName, Temp::usable, At::temp },
};

QString socketFileName() { return QStringLiteral("com.kiv.Brindlecast.%1").arg(::getuid()); }

// A new folder in `parent` whose path, with "/" and `rest` added, has `bytes` bytes.
QString folderWhereNameHas(const QString& parent, const QString& rest, int bytes)
{
    const qsizetype pad = bytes - QFile::encodeName(parent + u'/' + u'/' + rest).size();
    const QString folder = parent + u'/' + QString(pad, u'd');
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

// The runtime, temporary and data folders of a setup, in the environment for one scope, each in
// a folder of its own under `root`. The temporary folder is open to every account, as /tmp is.
// `root` lies in a short folder (ShortFolder), so that the lengths of the setup's names are the
// setup's own whatever temporary folder the tests run in.
class SetupEnvironment {
public:
    SetupEnvironment(const QString& root, Runtime runtime, Temp temp, Data data = Data::usable)
    {
        QDir().mkpath(root);
        const QString socket = socketFileName();
        const QString inTemp = QStringLiteral("com.kiv.Brindlecast-%1/").arg(::geteuid()) + socket;
        m_temp = temp == Temp::nameTooLong ? folderWhereNameHas(root, inTemp, kLongestSocketName + 1)
                                           : root + QStringLiteral("/tmp");
        QDir().mkpath(m_temp);
        ::chmod(QFile::encodeName(m_temp).constData(), 01777);
        m_variables.emplace_back("TMPDIR", m_temp);

        m_variables.emplace_back("XDG_DATA_HOME",
            data == Data::nameTooLong ? root + u'/' + QString(110, u'x') : root + QStringLiteral("/data"));
        m_dataFolder = paths::dataDir();

        switch (runtime) {
        case Runtime::readOnly:
        case Runtime::folderAtSocketName:
            m_runtime = root + QStringLiteral("/runtime");
            QDir().mkpath(m_runtime);
            ::chmod(QFile::encodeName(m_runtime).constData(), runtime == Runtime::readOnly ? 0500 : 0700);
            if (runtime == Runtime::folderAtSocketName)
                bctest::writeFile(m_runtime + u'/' + socket + QStringLiteral("/inside"), "kept");
            break;
        case Runtime::nameOfMostBytes:
            m_runtime = folderWhereNameHas(root, socket, kLongestSocketName);
            break;
        case Runtime::nameTooLong:
            m_runtime = folderWhereNameHas(root, socket, kLongestSocketName + 1);
            break;
        case Runtime::unset:
            break;
        }
        m_variables.emplace_back("XDG_RUNTIME_DIR", m_runtime);
    }
    // The setup of a case of the table, the `index`th, in a folder of its own in `folder`.
    SetupEnvironment(const QString& folder, const Case& setup, int index)
        : SetupEnvironment(folder + QStringLiteral("/setup-%1").arg(index), setup.runtime, setup.temp)
    {
    }
    ~SetupEnvironment()
    {
        if (!m_runtime.isEmpty())
            ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
    }

    // The folder the socket's place lies in (its own folder, or the folder holding that).
    QString folder(At at) const
    {
        switch (at) {
        case At::runtime:
            return m_runtime;
        case At::temp:
            return m_temp;
        case At::data:
            return m_dataFolder;
        }
        return {};
    }
    QString runtime() const { return m_runtime; }

    // The runtime folder made to work: written in again, the folder at the socket's name gone.
    void mendRuntime() const
    {
        ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
        QDir(m_runtime + u'/' + socketFileName()).removeRecursively();
    }

private:
    QString m_runtime;
    QString m_temp;
    QString m_dataFolder;
    std::list<ScopedVariable> m_variables;
};

// What a setup leaves of the folder at the socket's name: it is the user's, and stays with what
// it holds.
void expectFolderAtSocketNameKept(const SetupEnvironment& env)
{
    EXPECT_EQ(bctest::fileBytes(env.runtime() + u'/' + socketFileName() + QStringLiteral("/inside")), "kept");
}

} // namespace

// Each setup: the first copy listens at the first place that works, the one every copy of the
// user computes; a second copy finds it there and brings it forward, also once an earlier place
// works again.
TEST(SingleInstancePlaces, APlaceThatCannotWorkIsPassedForTheNext)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    const bctest::ShortFolder folder;
    ASSERT_TRUE(folder.isValid());
    int index = 0;
    for (const Case& setup : kSetups) {
        SCOPED_TRACE(setup.what);
        const SetupEnvironment env(folder.path(), setup, index++);
        SingleInstance first;
        int activations = 0;
        QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });
        const bool claimed = first.claim();
        EXPECT_TRUE(claimed) << first.problem().toStdString();
        if (!claimed)
            continue;
        const QString name = first.serverName();
        EXPECT_TRUE(name.startsWith(env.folder(setup.at) + u'/')) << name.toStdString();
        EXPECT_LE(QFile::encodeName(name).size(), kLongestSocketName) << name.toStdString();
        EXPECT_TRUE(S_ISSOCK(lstatOf(name).st_mode)) << name.toStdString();
        EXPECT_EQ(SingleInstance::defaultServerName(), name) << "another copy would look elsewhere";

        SingleInstance second;
        EXPECT_FALSE(second.claim()) << "two copies run";
        EXPECT_TRUE(second.problem().isEmpty()) << second.problem().toStdString();
        EXPECT_TRUE(bctest::waitUntil([&] { return activations == 1; })) << "the first copy was not brought forward";

        // The runtime folder works again while the first copy runs: a later copy still finds it.
        if (setup.runtime == Runtime::readOnly || setup.runtime == Runtime::folderAtSocketName) {
            if (setup.runtime == Runtime::folderAtSocketName)
                expectFolderAtSocketNameKept(env);
            env.mendRuntime();
            SingleInstance later;
            EXPECT_FALSE(later.claim()) << "a copy started after the runtime folder was mended does not find the first";
            EXPECT_TRUE(bctest::waitUntil([&] { return activations == 2; }));
        }
    }
}

// The program itself in each setup: the first copy starts and runs, a second one brings it
// forward and ends with status 0.
TEST(SingleInstancePlaces, TheProgramStartsInEachSetupAndASecondCopyEndsWithStatusZero)
{
    if (bctest::builtProgram().isEmpty())
        GTEST_SKIP() << "program not built next to the tests";
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    const bctest::ShortFolder folder;
    ASSERT_TRUE(folder.isValid());
    int index = 0;
    for (const Case& setup : kSetups) {
        SCOPED_TRACE(setup.what);
        const SetupEnvironment env(folder.path(), setup, index++);
        QProcess first;
        bctest::startProgram(first);
        ASSERT_TRUE(first.waitForStarted(5000));
        const QString socket = SingleInstance::defaultServerName();
        EXPECT_TRUE(socket.startsWith(env.folder(setup.at) + u'/')) << socket.toStdString();
        const bool listening = bctest::waitUntil(
            [&] { return S_ISSOCK(lstatOf(socket).st_mode) || first.state() != QProcess::Running; }, 20000)
            && first.state() == QProcess::Running;
        if (!listening) {
            bctest::endProcess(first);
            ADD_FAILURE() << "the first copy did not start:\n" << first.readAllStandardError().toStdString();
            continue;
        }

        QProcess second;
        bctest::startProgram(second);
        const bool ended = second.waitForFinished(10000);
        if (!ended)
            bctest::endProcess(second);
        EXPECT_TRUE(ended) << "the second copy runs beside the first";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
        bctest::endProcess(first);
    }
}

// No place works: the runtime folder cannot be written in, and the names in the temporary and
// data folders would be too long. No copy answers, so this one refuses and names each place with
// why it does not work.
TEST(SingleInstancePlaces, WhereNoPlaceWorksTheRefusalNamesEachPlaceTried)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    const bctest::ShortFolder folder;
    ASSERT_TRUE(folder.isValid());
    const SetupEnvironment env(folder.path() + QStringLiteral("/setup"), Runtime::readOnly, Temp::nameTooLong,
        Data::nameTooLong);
    SingleInstance alone;
    EXPECT_FALSE(alone.claim());
    const QStringList lines = alone.problem().split(u'\n');
    const auto lineNaming = [&](const QString& folder) {
        for (const QString& line : lines) {
            if (line.contains(folder + u'/'))
                return line;
        }
        return QString();
    };
    const QString runtime = lineNaming(env.folder(At::runtime));
    EXPECT_TRUE(runtime.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << alone.problem().toStdString();
    for (const At at : { At::temp, At::data }) {
        const QString line = lineNaming(env.folder(at));
        EXPECT_TRUE(line.contains(QStringLiteral("bytes"))) << alone.problem().toStdString();
    }
    EXPECT_EQ(SingleInstance::defaultServerName(), QString());
}
