// Launch at login: the printed lines, the legacy file, and the autostart entry on disk.

#include "AppFakes.h"
#include "platform/LaunchAgentManager.h"
#include "platform/LoginItemService.h"
#include "support/Sandbox.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace bc;

namespace {

TEST(LaunchAgentManager, RemovesTheLegacyFileOnFirstUseAndSaysSo)
{
    {
        // Installing the fake manager is the first use; with no legacy file present, nothing is
        // printed.
        auto agent = bctest::installFakeAgent();
        EXPECT_TRUE(agent.lines->isEmpty()) << "no legacy file: nothing printed";
    }
    const QString legacy = LaunchAgentManager::legacyPlistPath();
    EXPECT_TRUE(legacy.endsWith(QLatin1String("/Library/LaunchAgents/ch.vorl.brindlecast.plist")));
    // Creates the legacy file, empty, so that the next manager finds it.
    QDir().mkpath(QFileInfo(legacy).absolutePath());
    QFile(legacy).open(QIODevice::WriteOnly);
    auto agent = bctest::installFakeAgent();
    // The removal happens when the manager is created, before any call on it.
    EXPECT_FALSE(QFile::exists(legacy));
    ASSERT_EQ(agent.lines->size(), 1);
    EXPECT_EQ(agent.lines->at(0), QStringLiteral("[LaunchAgent] Removed legacy plist at ") + legacy);
}

TEST(LaunchAgentManager, ALegacyFileThatCannotGoIsReported)
{
    // Runs as an ordinary user, because root ignores the folder permissions set below.
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser); // root may remove anything
    const QString legacy = LaunchAgentManager::legacyPlistPath();
    const QString folder = QFileInfo(legacy).absolutePath();
    QDir().mkpath(folder);
    QFile(legacy).open(QIODevice::WriteOnly);
    // Read and search only: the file can be seen but not unlinked from its folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto agent = bctest::installFakeAgent();
    // Write permission comes back right after the attempt, so the folder can be cleaned up even if
    // an assertion fails.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(agent.lines->size(), 1);
    EXPECT_TRUE(agent.lines->at(0).startsWith(QLatin1String("[LaunchAgent] Could not remove legacy plist: ")));
    // The failure is printed once and the file stays.
    EXPECT_TRUE(QFile::exists(legacy));
}

TEST(LaunchAgentManager, PrintsWhatTheServiceReports)
{
    auto agent = bctest::installFakeAgent();
    LaunchAgentManager& m = LaunchAgentManager::shared();
    // The fake service starts unregistered.
    EXPECT_FALSE(m.isEnabled());
    m.registerItem();
    EXPECT_TRUE(m.isEnabled());
    // The failure affects only the next register call, and its message is printed after the
    // register() failed prefix.
    agent.service->failNextRegister(QStringLiteral("Operation not permitted"));
    m.registerItem();
    m.unregisterItem();
    EXPECT_FALSE(m.isEnabled());
    agent.service->failNextUnregister(QStringLiteral("Not registered"));
    m.unregisterItem();
    // Requires-approval counts as not enabled.
    agent.service->setStatus(LoginItemService::Status::requiresApproval);
    EXPECT_FALSE(m.isEnabled());
    // Exactly four lines, one for each register or unregister call whether it succeeds or fails;
    // the status reads print nothing.
    EXPECT_EQ(*agent.lines, (QStringList { QStringLiteral("[LaunchAgent] Registered with SMAppService"),
                                QStringLiteral("[LaunchAgent] register() failed: Operation not permitted"),
                                QStringLiteral("[LaunchAgent] Unregistered from SMAppService"),
                                QStringLiteral("[LaunchAgent] unregister() failed: Not registered") }));
}

TEST(DesktopLoginItemService, AutostartEntryComesAndGoesAndIsValid)
{
    // A path with spaces, quotes, a dollar sign, a percent sign, backticks and a backslash, each
    // of which the autostart entry must escape.
    const QString exe = QStringLiteral("/opt/My \"Apps\"/$HOME/100%/brindle`cast`\\x");
    DesktopLoginItemService service(exe);
    EXPECT_EQ(service.status(), LoginItemService::Status::notRegistered);
    // The returned value holds an error when there is one and is empty on success.
    EXPECT_TRUE(service.unregisterItem().has_value()) << "removing what is not there is an error";
    EXPECT_FALSE(service.registerItem().has_value());
    EXPECT_FALSE(service.registerItem().has_value()) << "registering again succeeds";
    EXPECT_EQ(service.status(), LoginItemService::Status::enabled);
    const QString path = DesktopLoginItemService::entryPath();
    // The entry path is built from XDG_CONFIG_HOME, under its autostart folder.
    EXPECT_EQ(path, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/com.kiv.Brindlecast.desktop"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    // Under the desktop entry rules, a quote, dollar sign, backtick or backslash inside the quoted
    // argument takes a backslash, and that backslash is then doubled as a string escape; so a
    // quote becomes two backslashes and a quote, the final backslash becomes four, and the percent
    // sign is doubled to %%.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "Exec=\"/opt/My \\\\\"Apps\\\\\"/\\\\$HOME/100%%/brindle\\\\`cast\\\\`\\\\\\\\x\"\n")))
        << text.toStdString();

    // The validator is used only when it is installed; without it this part is skipped.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess p;
        p.start(validator, { path });
        ASSERT_TRUE(p.waitForFinished(10000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        EXPECT_FALSE(out.contains(QLatin1String("error"))) << out.toStdString();
    }

    // Switched off in the desktop's settings: not enabled.
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Hidden=true marks the entry as switched off, so the status reads not registered although the
    // file exists.
    f.write("Hidden=true\n");
    f.close();
    EXPECT_EQ(service.status(), LoginItemService::Status::notRegistered);

    // Unregistering still finds the hidden entry and removes it without error.
    EXPECT_FALSE(service.unregisterItem().has_value());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(service.status(), LoginItemService::Status::notRegistered);
}

} // namespace
