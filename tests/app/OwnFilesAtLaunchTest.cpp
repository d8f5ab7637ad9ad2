// A launch over damaged or unwritable files of the program's own: each problem is told once (a
// message, a line on standard error, a warning in the diagnostics log), the program goes on, and
// the damaged file is kept as it was.

#include "AppFakes.h"
#include "app/AppDelegate.h"
#include "app/FileProblems.h"
#include "capture/NotificationListener.h"
#include "platform/L10n.h"
#include "platform/Paths.h"
#include "platform/Shared.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"
#include "support/Sandbox.h"
#include "support/TestUtil.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeUpdater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>

using namespace bc;
using bctest::fileBytes;
using bctest::fileMode;
using bctest::writeFile;
using Field = AppDelegate::WindowField;

namespace {

// Every visible message box among the top-level windows.
QList<QMessageBox*> messageBoxes()
{
    QList<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            out.append(box);
    return out;
}

// Only warning-level entries of the diagnostics log, so that entries of other levels are not
// counted as file reports.
QList<DiagnosticEntry> warnings()
{
    QList<DiagnosticEntry> out;
    for (const DiagnosticEntry& e : DiagnosticsStore::shared().entries())
        if (e.level == DiagnosticEntry::Level::warning)
            out.append(e);
    return out;
}

// Expects a single button and clicks it with the mouse, then destroys at once any widget queued
// for deferred deletion, before the next check.
void clickOk(QMessageBox* box)
{
    ASSERT_EQ(box->buttons().size(), 1);
    QAbstractButton* ok = box->buttons().first();
    QTest::mouseMove(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class OwnFilesAtLaunchTest : public testing::Test {
protected:
    // Every test starts with the fakes for accessibility, login items and system settings.
    void SetUp() override { installFakes(); }

    void installFakes()
    {
        bctest::installAccessibility(true);
        bctest::installFakeAgent();
        bctest::installSystemSettings();
    }

    // As between two runs of the program.
    void restart()
    {
        // Drops every shared service, as a new process starts without them, puts the fakes back
        // since the reset removes them too, and forgets the error lines of the earlier run.
        resetAllShared();
        installFakes();
        errorLines.clear();
    }

    // Deletes boxes left open, so they do not show up in the next test's messageBoxes.
    void TearDown() override
    {
        for (QMessageBox* box : messageBoxes())
            delete box;
    }

    // Launches a delegate on the fake clock and updater, with no tray icon, a terminate that does
    // nothing and its standard-error lines collected in errorLines, then runs the
    // finished-launching step.
    std::unique_ptr<AppDelegate> launch()
    {
        AppDelegate::Options o;
        o.clock = &clock;
        o.updater = std::make_unique<FakeUpdater>();
        o.terminate = [] { };
        o.createTrayIcon = false;
        o.printError = [this](const QString& line) { errorLines << line; };
        auto d = std::make_unique<AppDelegate>(std::move(o));
        d->applicationDidFinishLaunching();
        return d;
    }

    // A good while of the run: timers, queued work and repaints.
    void runAWhile()
    {
        // Five seconds of fake time in one-second steps, with events handled after each step, so
        // timers and queued work run as over a stretch of real time.
        for (int i = 0; i < 5; ++i) {
            clock.advance(1000);
            QCoreApplication::processEvents();
        }
    }

    FakeClock clock;
    QStringList errorLines;
};

} // namespace

TEST_F(OwnFilesAtLaunchTest, UnreadableSettingsAreKeptAndToldOnceOverTheFirstRun)
{
    const QString settings = UserDefaults::standardPath();
    // A settings file cut off in the middle of a string, so it cannot be parsed.
    const QByteArray damaged("{\n  \"hasAcceptedEULA\": true,\n  \"excludedBundleIds\": [\"com.private.ch");
    ASSERT_TRUE(writeFile(settings, damaged));

    auto d = launch();
    // The launch found the damaged file and moved it aside; keptAs names the copy.
    const auto& found = UserDefaults::standard().unreadableFile();
    ASSERT_TRUE(found.has_value());
    const QString kept = found->keptAs;
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(fileBytes(kept), damaged);
    // The kept copy holds the damaged bytes unchanged and is readable by its owner only (0600).
    EXPECT_EQ(fileMode(kept), 0600u);
    // The launch wrote a new settings file beside it; the agreement starts over.
    EXPECT_TRUE(QFile::exists(settings));
    // The acceptance in the damaged file is not used, so the launch counts as a first run.
    EXPECT_FALSE(PreferencesStore::shared().hasAcceptedEULA());

    // Exactly one line on standard error, which begins with the settings path and names the kept
    // copy.
    ASSERT_EQ(errorLines.size(), 1);
    EXPECT_TRUE(errorLines[0].startsWith(QStringLiteral("[System] Settings file ") + settings)) << errorLines[0].toStdString();
    EXPECT_TRUE(errorLines[0].contains(kept));
    const auto logged = warnings();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].category, DiagnosticEntry::Category::system);
    EXPECT_TRUE(logged[0].message.contains(kept));

    // The message comes with the first-run onboarding, over it.
    EXPECT_TRUE(messageBoxes().isEmpty());
    // No box shows until the onboarding opens; here 400 ms of fake time is enough for both.
    clock.advance(400);
    QWidget* onboarding = d->window(Field::onboarding);
    ASSERT_NE(onboarding, nullptr);
    auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes[0];
    EXPECT_EQ(box->parentWidget(), onboarding);
    // The message is window-modal over the onboarding, not a window of its own.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), L10n::text(QStringLiteral("files.settings.text")));
    EXPECT_TRUE(box->informativeText().contains(kept)) << box->informativeText().toStdString();
    EXPECT_EQ(box->icon(), QMessageBox::Warning);

    // Five more seconds of running add no second box.
    runAWhile();
    EXPECT_EQ(messageBoxes().size(), 1);
    clickOk(box);
    runAWhile();
    EXPECT_TRUE(messageBoxes().isEmpty());
    // Once the box is dismissed, nothing is told again: still one line and one warning, and the
    // kept copy is untouched.
    EXPECT_EQ(errorLines.size(), 1);
    EXPECT_EQ(warnings().size(), 1);
    EXPECT_EQ(fileBytes(kept), damaged);
}

TEST_F(OwnFilesAtLaunchTest, UnwritableArchiveIsToldOnceAndTheProgramGoesOn)
{
    PreferencesStore::shared().setHasAcceptedEULA(true);
    const QString archive = paths::archiveDatabase();
    // The engine's 16-byte file header followed by 4080 filler bytes, 4096 in all, which the
    // engine rejects as not a database.
    const QByteArray damaged = QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x33');
    ASSERT_TRUE(writeFile(archive, damaged));

    auto d = launch();
    // The archive counts as not writable, yet the listener still starts.
    EXPECT_FALSE(CofraStore::shared().isWritable());
    EXPECT_TRUE(d->listener().isStarted());

    ASSERT_EQ(errorLines.size(), 1);
    // The engine's reason appears in brackets after the path.
    EXPECT_EQ(errorLines[0],
        QStringLiteral("[Cofra] Archive %1 cannot be written (file is not a database); nothing is captured into it in this session")
            .arg(archive));
    const auto logged = warnings();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].category, DiagnosticEntry::Category::cofra);
    EXPECT_TRUE(logged[0].message.contains(archive));

    // The message comes up in the next turn, as a window of its own.
    EXPECT_TRUE(messageBoxes().isEmpty());
    // With no onboarding to sit on, the box appears after one pass of the event loop, without a
    // parent.
    QCoreApplication::processEvents();
    auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->parentWidget(), nullptr);
    EXPECT_EQ(boxes[0]->text(), L10n::text(QStringLiteral("files.archive.text")));
    const QString details = boxes[0]->informativeText();
    EXPECT_TRUE(details.contains(archive)) << details.toStdString();
    // The details hold the path and the localised reason for the not-a-database failure.
    EXPECT_TRUE(details.contains(L10n::text(QStringLiteral("files.archive.reason.notADatabase")))) << details.toStdString();

    runAWhile();
    EXPECT_EQ(messageBoxes().size(), 1);
    clickOk(boxes[0]);
    runAWhile();
    EXPECT_TRUE(messageBoxes().isEmpty());
    EXPECT_EQ(errorLines.size(), 1);

    // The delegate and every shared service are released before the file is read, so the check
    // sees the disk after the store has let go of it: still the damaged bytes.
    d.reset();
    resetAllShared();
    EXPECT_EQ(fileBytes(archive), damaged);
}

TEST_F(OwnFilesAtLaunchTest, BothProblemsAreToldAndSoundFilesAreNot)
{
    // A JSON array where an object is expected also makes the settings file unreadable.
    ASSERT_TRUE(writeFile(UserDefaults::standardPath(), "[\"not\", \"an object\"]"));
    // Zeros followed by text, with no database header.
    ASSERT_TRUE(writeFile(paths::archiveDatabase(), QByteArray(4096, '\0') + "garbage"));
    {
        auto d = launch();
        clock.advance(400);
        // One box, one line and one warning for each of the two files.
        EXPECT_EQ(messageBoxes().size(), 2);
        EXPECT_EQ(errorLines.size(), 2);
        EXPECT_EQ(warnings().size(), 2);
        for (QMessageBox* box : messageBoxes())
            clickOk(box);
    }
    // A second run; the archive file is removed so that a new one can be made, and the settings
    // file from the first run stays.
    restart();
    QFile::remove(paths::archiveDatabase());

    // A sound launch tells nothing.
    PreferencesStore::shared().setHasAcceptedEULA(true);
    auto d = launch();
    // Past the time the first-run messages need, then five more seconds.
    clock.advance(400);
    runAWhile();
    EXPECT_TRUE(messageBoxes().isEmpty());
    EXPECT_TRUE(errorLines.isEmpty());
    EXPECT_TRUE(warnings().isEmpty());
    // The newly made archive is writable.
    EXPECT_TRUE(CofraStore::shared().isWritable());
}

// A settings file kept as a link into a folder that is read-only (a dotfile manager's, say):
// no save reaches the disk. That is told once, as an unreadable settings file is: a line on
// standard error and a warning at once, and a message with the launch's others (over the
// first-run onboarding when it shows) or on its own; later saves that fail add nothing.
TEST_F(OwnFilesAtLaunchTest, SettingsThatCannotBeSavedAreToldOnce)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    const QString settings = UserDefaults::standardPath();
    // The link's target lies in a folder that the test makes read-only, so saves through the link
    // fail with a permission error.
    const QString dotfiles = QDir::homePath() + "/dotfiles";
    const QString target = dotfiles + "/brindlecast.json";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
    ASSERT_TRUE(QFile::link(target, settings));
    // Switches the folder between read-and-search and full owner permissions.
    const auto readOnly = [&](bool on) {
        return QFile::setPermissions(dotfiles,
            on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
               : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };

    struct Case {
        const char* what;
        QByteArray settingsBytes; // empty: the link leads nowhere yet, a first run
    };
    // With the agreement accepted the target exists and is read; on a first run there is no target
    // yet, so the link dangles.
    for (const Case& c : { Case { "the agreement accepted", R"({"hasAcceptedEULA": true})" }, Case { "a first run", {} } }) {
        SCOPED_TRACE(c.what);
        // Each case starts as a new process, with the fakes back in place.
        restart();
        ASSERT_TRUE(QDir().mkpath(dotfiles));
        // The folder must be writable to remove and write the target; it is locked again before
        // the launch.
        ASSERT_TRUE(readOnly(false));
        QFile::remove(target);
        if (!c.settingsBytes.isEmpty()) {
            ASSERT_TRUE(writeFile(target, c.settingsBytes));
        }
        ASSERT_TRUE(readOnly(true));
        // Clears the log, so each case counts only its own warnings.
        DiagnosticsStore::shared().setEntries({});
        const bool firstRun = c.settingsBytes.isEmpty();

        auto d = launch();
        // The accepted agreement is read through the link despite the locked folder, and the
        // dangling link gives a first run.
        ASSERT_EQ(PreferencesStore::shared().hasAcceptedEULA(), !firstRun);
        // After one pass of the event loop the line and the warning are already there.
        QCoreApplication::processEvents();
        ASSERT_EQ(errorLines.size(), 1);
        EXPECT_TRUE(errorLines[0].startsWith(QStringLiteral("[System] Settings file ") + settings)) << errorLines[0].toStdString();
        EXPECT_TRUE(errorLines[0].contains(target)) << errorLines[0].toStdString();
        const auto logged = warnings();
        ASSERT_EQ(logged.size(), 1);
        EXPECT_EQ(logged[0].category, DiagnosticEntry::Category::system);
        // The logged message is the error line without its [System] prefix.
        EXPECT_EQ(logged[0].message, errorLines[0].mid(QStringLiteral("[System] ").size()));

        // A first run needs the onboarding's 400 ms before its message shows; otherwise the box is
        // already up on its own.
        if (firstRun)
            clock.advance(400);
        auto boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0]->parentWidget(), firstRun ? d->window(Field::onboarding) : nullptr);
        EXPECT_EQ(boxes[0]->text(), L10n::text(QStringLiteral("files.settings.unsaved.text")));
        const QString details = boxes[0]->informativeText();
        EXPECT_TRUE(details.contains(settings)) << details.toStdString();
        EXPECT_TRUE(details.contains(target)) << details.toStdString();
        // The details name the link, its target and the system's text for a permission error
        // (EACCES).
        EXPECT_TRUE(details.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << details.toStdString();
        EXPECT_EQ(boxes[0]->icon(), QMessageBox::Warning);

        // Later saves fail as well, and add nothing.
        PreferencesStore::shared().setRetentionDays(30);
        runAWhile();
        // The new value holds in memory although it did not reach the disk.
        EXPECT_EQ(PreferencesStore::shared().retentionDays(), 30);
        // The failed save adds no second box while the first one is open.
        EXPECT_EQ(messageBoxes().size(), 1);
        clickOk(boxes[0]);
        PreferencesStore::shared().setRetentionDays(60);
        runAWhile();
        EXPECT_TRUE(messageBoxes().isEmpty());
        // Nor after it is dismissed: still one line and one warning.
        EXPECT_EQ(errorLines.size(), 1);
        EXPECT_EQ(warnings().size(), 1);
        // The link itself is kept, not replaced by a regular file.
        EXPECT_TRUE(QFileInfo(settings).isSymLink());
        // The target keeps the bytes the case wrote; on a first run the expected content is empty.
        EXPECT_EQ(fileBytes(target), c.settingsBytes.isEmpty() ? QByteArray() : c.settingsBytes);
        d.reset();
    }
    // Unlocks the folder so the sandbox can be cleaned up.
    readOnly(false);
}

// A save that fails only later in the run is told when it fails, on its own.
TEST_F(OwnFilesAtLaunchTest, ASaveThatFailsLaterIsToldWhenItFails)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    PreferencesStore::shared().setHasAcceptedEULA(true);
    // The settings folder, to be locked after a clean launch.
    const QString folder = QFileInfo(UserDefaults::standardPath()).absolutePath();
    auto d = launch();
    runAWhile();
    // A clean launch tells nothing.
    EXPECT_TRUE(messageBoxes().isEmpty());
    EXPECT_TRUE(errorLines.isEmpty());

    // The folder is locked only now, so the next save is the first to fail.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    PreferencesStore::shared().setRetentionDays(30);
    // Two saves fail, but only one line results.
    PreferencesStore::shared().setRetentionDays(60);
    runAWhile();
    // Unlocks the folder before the assertions, so a failing one still leaves it writable.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(errorLines.size(), 1);
    EXPECT_TRUE(errorLines[0].startsWith(QStringLiteral("[System] Settings file ") + UserDefaults::standardPath()))
        << errorLines[0].toStdString();
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    // The problem is told on its own, with no parent window.
    EXPECT_EQ(boxes[0]->parentWidget(), nullptr);
    EXPECT_EQ(boxes[0]->text(), L10n::text(QStringLiteral("files.settings.unsaved.text")));
    clickOk(boxes[0]);
}

// The user's words for each way the archive can fail to open.
TEST(FileProblems, ArchiveReasons)
{
    struct Case {
        int code;
        const char* key;
    };
    // A read-only file and a read-only folder each have a reason of their own, the two
    // companion-file cases share one, and the shared-memory size error counts as a full disk.
    const Case cases[] = {
        { SQLITE_READONLY, "files.archive.reason.readOnlyFile" },
        { SQLITE_READONLY_DIRECTORY, "files.archive.reason.readOnlyFolder" },
        { SQLITE_READONLY_CANTINIT, "files.archive.reason.readOnlyCompanion" },
        { SQLITE_READONLY_RECOVERY, "files.archive.reason.readOnlyCompanion" },
        { SQLITE_NOTADB, "files.archive.reason.notADatabase" },
        { SQLITE_CORRUPT, "files.archive.reason.corrupt" },
        { SQLITE_FULL, "files.archive.reason.full" },
        { SQLITE_IOERR_SHMSIZE, "files.archive.reason.full" },
        { SQLITE_CANTOPEN, "files.archive.reason.cantOpen" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileProblems::archiveReason({ c.code, QStringLiteral("engine text") }), L10n::text(QLatin1String(c.key)))
            << c.code;
    // A code with no reason of its own, such as a write error, gets the general reason with the
    // engine's text filled in.
    EXPECT_EQ(FileProblems::archiveReason({ SQLITE_IOERR_WRITE, QStringLiteral("disk I/O error") }),
        L10n::format(QStringLiteral("files.archive.reason.other"), QStringLiteral("disk I/O error")));
}
