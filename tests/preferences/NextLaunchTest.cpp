// The program itself: retention and one-time-code settings chosen in the preferences delete
// nothing while it runs, and are applied when it is launched the next time.

#include "PreferencesHarness.h"

#include "preferences/PrivacyTab.h"
#include "preferences/StorageTab.h"

#include <QProcess>
#include <sqlite3.h>

using namespace bc;
using namespace bctest;

namespace {

QStringList titlesIn(const QString& path)
{
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT title FROM notifications ORDER BY title", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return out;
}

} // namespace

TEST_F(PreferencesTest, RetentionAndCodeDeletionTakeEffectAtTheNextLaunch)
{
    if (builtProgram().isEmpty())
        GTEST_SKIP() << "program not built next to the tests";

    seedRetentionExamples();
    const QString archive = CofraStore::shared().dbPath();
    PreferencesStore::shared().setHasAcceptedEULA(true);

    PreferencesView& view = open();
    selectTab(view, PrefTab::storage);
    choose(view.storageTab()->retentionPicker(), L10n::text("prefs.storage.retention.7days"));
    selectTab(view, PrefTab::privacy);
    choose(view.privacyTab()->otpPicker(), L10n::text("prefs.privacy.otp.1h"));
    settle(100);
    EXPECT_EQ(titlesIn(archive), (QStringList { "Hello", "Lunch", "Sign-in" })) << "nothing is deleted while running";
    delegate.reset();

    // A place for the program's socket whatever temporary folder the tests run in.
    const ShortRuntimeFolder runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcess next;
    startProgram(next);
    ASSERT_TRUE(next.waitForStarted(5000));
    const bool applied = waitUntil([&] { return titlesIn(archive) == QStringList { "Hello" }; }, 20000);
    endProcess(next);
    EXPECT_TRUE(applied) << titlesIn(archive).join(", ").toStdString();
}
