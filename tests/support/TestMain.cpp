// Test main: an offscreen QApplication, and for every test a fresh temporary HOME, XDG folders
// and temporary folder (TMPDIR) with every shared instance reset, so no test sees the user's
// files or another test's. They all lie in one folder of the test's, removed when it ends: what a
// child process of the test makes in them goes too, also when the test kills it on purpose and
// its own cleanup never runs.

#include "platform/BackgroundPool.h"
#include "platform/Shared.h"
#include "support/Sandbox.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

class TempHomeListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        bc::resetAllShared();
        m_dir = std::make_unique<QTemporaryDir>();
        const QByteArray root = m_dir->path().toUtf8();
        qputenv("HOME", root + "/home");
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CACHE_HOME", root + "/cache");
        qputenv("XDG_STATE_HOME", root + "/state");
        qputenv("XDG_RUNTIME_DIR", root + "/runtime");
        for (const char* sub : { "/home", "/config", "/data", "/cache", "/state", "/runtime", "/tmp" })
            QDir().mkpath(QString::fromUtf8(root + sub));
        QFile::setPermissions(QString::fromUtf8(root + "/runtime"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The test's temporary folder, which every process it starts inherits: the test programs
        // it starts again as children make their folders there.
        m_tmp.emplace("TMPDIR", QString::fromUtf8(root + "/tmp"));
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        // Work a test left on the pools may still reach the shared instances: it ends first.
        QThreadPool::globalInstance()->waitForDone(30000);
        bc::BackgroundPool::pool().waitForDone(30000);
        bc::BackgroundPool::batchPool().waitForDone(30000);
        bc::resetAllShared();
        // The next test's folder is made in the temporary folder the program started with.
        m_tmp.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<bctest::ScopedVariable> m_tmp;
};

} // namespace

int main(int argc, char** argv)
{
    // Before anything can start a thread.
    bctest::enterSandboxFromEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The outer folders too: nothing a test does may land in the real home.
    static QTemporaryDir outer;
    qputenv("HOME", outer.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (outer.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (outer.path() + "/data").toUtf8());
    const QString runtime = outer.path() + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TempHomeListener);
    return RUN_ALL_TESTS();
}
