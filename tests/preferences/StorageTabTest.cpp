// The Storage tab: the retention choice and its note, values another tool wrote, the database's
// path line, and the backup from the confirmation to the file.

#include "PreferencesHarness.h"

#include "platform/Shared.h"
#include "preferences/NoteLabel.h"
#include "preferences/StorageTab.h"
#include "store/StoreTestUtil.h"
#include "ui/ElidedLabel.h"
#include "ui/Ui.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

using namespace bc;
using namespace bctest;

namespace {

// Mail notification number noteId, secondsAgo old, its title and body numbered alike.
bctest::NotificationBuilder mail(qint64 noteId, qint64 secondsAgo)
{
    return notification()
        .noteId(noteId)
        .app("Mail", "com.example.mail")
        .title(QStringLiteral("Title %1").arg(noteId))
        .body(QStringLiteral("Body %1").arg(noteId))
        .at(QDateTime::currentDateTime().addSecs(-secondsAgo));
}

// Counts the notifications table's rows by opening the file at path directly, so it checks what is
// on disk, backups included.
int rowsIn(const QString& path) { return int(storetest::Raw(path).integer("SELECT COUNT(*) FROM notifications")); }

// Adds helpers that open the window on Storage, walk through the backup confirmation and check a
// refused backup. view stays null until openStorage runs.
class StorageTabTest : public PreferencesTest {
protected:
    StorageTab* openStorage()
    {
        PreferencesView& v = open();
        view = &v;
        selectTab(v, PrefTab::storage);
        return v.storageTab();
    }
    // Presses the backup button and answers the confirmation.
    void startBackup(int answer)
    {
        click(view->storageTab()->backupButton());
        // Exactly one alert must be waiting, the confirmation. A fatal failure here returns only
        // from this helper.
        ASSERT_EQ(alerts->pending(), 1);
        const Alert& a = alerts->shown.last().alert;
        EXPECT_EQ(a.style, Alert::Style::warning);
        EXPECT_EQ(a.title, L10n::text("prefs.storage.backup.alert.title"));
        EXPECT_EQ(a.message, L10n::text("prefs.storage.backup.alert.body"));
        ASSERT_EQ(a.buttons.size(), 2);
        // Continue is button 0 and Cancel, with the cancel role, is button 1. Answering 0 goes on
        // to the save panel; answering 1 stops.
        EXPECT_EQ(a.buttons[0].text, L10n::text("action.continue"));
        EXPECT_EQ(a.buttons[1].text, L10n::text("action.cancel"));
        EXPECT_EQ(a.buttons[1].role, AlertButton::Role::cancel);
        alerts->answer(answer);
    }
    // Polls for up to 30 s until no backup is running; returns false if one is still running then.
    bool waitForBackup() { return waitUntil([&] { return !view->isBackupRunning(); }, 30000); }

    // A backup aimed at `dest` is refused with the warning alert holding `messageKey`'s text;
    // the alert is answered.
    void expectBackupRefused(const QString& dest, const char* messageKey)
    {
        const int shown = alerts->shown.size();
        panel->answers = { dest };
        startBackup(0);
        ASSERT_TRUE(waitForBackup());
        // Two new alerts: the confirmation and then the error.
        ASSERT_EQ(alerts->shown.size(), shown + 2);
        const Alert& error = alerts->shown.last().alert;
        EXPECT_EQ(error.style, Alert::Style::warning);
        EXPECT_EQ(error.title, L10n::text("prefs.storage.backup.error.title"));
        EXPECT_EQ(error.message, L10n::text(messageKey));
        // Dismisses the error so the next backup starts with no alert pending.
        alerts->answer(0);
    }

    PreferencesView* view = nullptr;
};

} // namespace

TEST_F(StorageTabTest, EveryChoiceIsStoredAsDaysAndTheNoteFollows)
{
    StorageTab* tab = openStorage();
    QComboBox* picker = tab->retentionPicker();
    EXPECT_EQ(picker->width(), 160);
    QStringList items;
    // Entries without data are separators, shown as "--"; the list has two.
    for (int i = 0; i < picker->count(); ++i)
        items << (picker->itemData(i).isValid() ? picker->itemText(i) : QStringLiteral("--"));
    EXPECT_EQ(items, (QStringList { "Forever", "--", "1 year", "6 months", "90 days", "60 days", "30 days", "--",
                         "14 days", "7 days" }));

    struct Case {
        const char* key;
        qint64 days;
        const char* symbol;
        ui::Tint tint;
    };
    // The note depends on the days alone. 0 gives the Forever note with a green check, more than
    // 14 gives the days note with no symbol, and 14 or fewer gives the orange short warning. So 30
    // gives the days note with 30, and 14 gives the warning.
    const Case cases[] = {
        { "prefs.storage.retention.7days", 7, "exclamationmark.triangle.fill", ui::Tint::orange },
        { "prefs.storage.retention.14days", 14, "exclamationmark.triangle.fill", ui::Tint::orange },
        { "prefs.storage.retention.30days", 30, "", ui::Tint::secondary },
        { "prefs.storage.retention.1year", 365, "", ui::Tint::secondary },
        { "prefs.storage.retention.forever", 0, "checkmark.circle.fill", ui::Tint::green },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        choose(picker, L10n::text(QString::fromLatin1(c.key)));
        EXPECT_EQ(PreferencesStore::shared().retentionDays(), c.days);
        // Read back as another start of the program would: an integer under the setting's own name.
        const QJsonObject file = QJsonDocument::fromJson(fileBytes(defaultsPath())).object();
        ASSERT_TRUE(file.value("retentionDays").isDouble());
        EXPECT_EQ(file.value("retentionDays").toInteger(), c.days);
        EXPECT_EQ(PreferencesStore(UserDefaults::standard()).retentionDays(), c.days);
        EXPECT_EQ(tab->retentionNoteLabel()->symbol().isEmpty() ? QString() : tab->retentionNoteLabel()->symbol(),
            QString::fromLatin1(c.symbol));
        EXPECT_EQ(tab->retentionNoteLabel()->tint(), c.tint);
        const QString expected = c.days == 0 ? L10n::text("prefs.storage.retention.foreverNote")
            : c.days > 14                    ? L10n::format("prefs.storage.retention.daysNote", c.days)
                                             : L10n::text("prefs.storage.retention.shortWarning");
        EXPECT_EQ(tab->retentionNoteLabel()->text(), expected);
    }
}

TEST_F(StorageTabTest, ChoosingAShortPeriodDeletesNothingNow)
{
    CofraStore& store = CofraStore::shared();
    // Three mails, 30, 60 and 90 days old, all older than a 7-day period.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(store.insertSystem(mail(i, 30LL * 86400 * i)));
    StorageTab* tab = openStorage();
    choose(tab->retentionPicker(), L10n::text("prefs.storage.retention.7days"));
    EXPECT_EQ(PreferencesStore::shared().retentionDays(), 7);
    settle(100);
    // After 100 ms all three rows remain: the choice deletes nothing while the program runs.
    EXPECT_EQ(store.count(), 3);
}

TEST_F(StorageTabTest, ValuesWrittenByAnotherToolShowAsTheyAreAndAreNeverRewritten)
{
    struct Case {
        QJsonValue stored;
        qint64 shown;
        const char* symbol;
    };
    // 45 and -3 match no entry, and -3, being 14 or fewer, gets the warning. 1e12 is kept as the
    // integer 10^12. A string or a bool is not a number and reads as 0, which is Forever.
    const Case cases[] = {
        { QJsonValue(45), 45, "" },
        { QJsonValue(-3), -3, "exclamationmark.triangle.fill" },
        { QJsonValue(1e12), 1000000000000LL, "" },
        // Not a whole number: no period at all, nothing is deleted.
        { QJsonValue("30 days"), 0, "checkmark.circle.fill" },
        { QJsonValue(true), 0, "checkmark.circle.fill" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(QJsonObject { { "v", c.stored } }).toJson(QJsonDocument::Compact).toStdString());
        // Drops the delegate and the shared stores, then runs SetUp again, so each case starts
        // afresh.
        delegate.reset();
        resetAllShared();
        SetUp();
        {
            // Another tool's writer, which goes out of scope at the end of the block before the
            // window opens.
            UserDefaults tool(defaultsPath());
            tool.setValue("retentionDays", c.stored);
            tool.setValue("appearanceMode", "purple");
            tool.setValue("otpRetentionHours", 2);
            tool.setValue("someOtherToolsKey", QJsonObject { { "nested", 1 } });
        }
        // The exact bytes, to prove that opening and browsing write nothing.
        const QByteArray before = fileBytes(defaultsPath());
        StorageTab* tab = openStorage();
        // findData gives -1 for a value not in the list, so 45, -3 and 10^12 leave nothing
        // selected while the file keeps them.
        EXPECT_EQ(tab->retentionPicker()->currentIndex(), tab->retentionPicker()->findData(c.shown));
        EXPECT_EQ(tab->retentionNoteLabel()->symbol().isEmpty() ? QString() : tab->retentionNoteLabel()->symbol(),
            QString::fromLatin1(c.symbol));
        // Only values above 14 get the days note with their number.
        if (c.shown > 14) {
            EXPECT_EQ(tab->retentionNoteLabel()->text(), L10n::format("prefs.storage.retention.daysNote", c.shown));
        }
        for (PrefTab t : allPrefTabs())
            selectTab(*view, t);
        EXPECT_EQ(fileBytes(defaultsPath()), before) << "showing the window wrote the settings";

        // A choice writes its own key and keeps every other one as it was.
        selectTab(*view, PrefTab::storage);
        // tab still points at the Storage tab returned by openStorage.
        choose(tab->retentionPicker(), L10n::text("prefs.storage.retention.90days"));
        QJsonObject after = QJsonDocument::fromJson(fileBytes(defaultsPath())).object();
        QJsonObject expected = QJsonDocument::fromJson(before).object();
        // Only retentionDays changes, to 90. The unknown appearance value, the 2-hour code setting
        // and the other tool's nested key all stay as they were.
        expected["retentionDays"] = 90;
        EXPECT_EQ(after, expected);
    }
}

TEST_F(StorageTabTest, PathLineIsOneLineShortenedInTheMiddle)
{
    StorageTab* tab = openStorage();
    ui::ElidedLabel* path = tab->pathLabel();
    EXPECT_EQ(path->text(), CofraStore::shared().dbPath());
    // One line tall: the font's line height.
    EXPECT_EQ(path->height(), path->fontMetrics().height());
    // The test's home folder is long enough to be cut at this width; a longer text surely is.
    path->setText(QStringLiteral("/home/") + QString(300, u'n') + QStringLiteral("/.local/share/Brindlecast/cofra.db"));
    EXPECT_TRUE(path->shownText().startsWith("/home/"));
    EXPECT_TRUE(path->shownText().endsWith("cofra.db"));
    // U+2026 is the ellipsis that replaces the middle.
    EXPECT_TRUE(path->shownText().contains(QChar(0x2026)));
    EXPECT_LE(path->fontMetrics().horizontalAdvance(path->shownText()), path->width());
    // The tooltip carries the full path.
    EXPECT_EQ(path->toolTip(), path->text());
}

TEST(StorageTab, ProposedBackupName)
{
    // The name is cofra-backup-, then the date as year-month-day with zero-padded month and day,
    // then .db.
    EXPECT_EQ(PreferencesView::proposedBackupName(QDate(2026, 3, 7)), "cofra-backup-2026-03-07.db");
}

TEST_F(StorageTabTest, BackupAfterConfirmationWritesAPrivateCompleteCopy)
{
    CofraStore& store = CofraStore::shared();
    for (int i = 1; i <= 50; ++i)
        ASSERT_TRUE(store.insertSystem(mail(i, 60 * i)));
    // A folder under home that the test creates for the backup.
    const QString folder = QDir::homePath() + "/Backups";
    QDir().mkpath(folder);
    const QString dest = folder + "/" + PreferencesView::proposedBackupName();
    openStorage();

    // Cancelled at the confirmation: no panel.
    startBackup(1);
    EXPECT_TRUE(panel->requests.isEmpty());

    // Cancelled in the panel: nothing is written.
    startBackup(0);
    // No answer is queued, so the panel's one request ends as a cancel.
    ASSERT_EQ(panel->requests.size(), 1);
    EXPECT_EQ(panel->requests[0].title, L10n::text("prefs.storage.backup.panel.title"));
    EXPECT_EQ(panel->requests[0].proposedName, PreferencesView::proposedBackupName());
    EXPECT_EQ(panel->requests[0].nameFilters, QStringList { L10n::text("prefs.storage.backup.panel.filter") });
    EXPECT_FALSE(view->isBackupRunning());

    panel->answers = { dest };
    startBackup(0);
    ASSERT_TRUE(waitForBackup());
    EXPECT_EQ(rowsIn(dest), 50);
    // The copy is readable and writable by its owner alone.
    EXPECT_EQ(fileMode(dest), mode_t(0600));
    // Three alerts, all of them confirmations from the three presses; no error was added.
    EXPECT_EQ(alerts->shown.size(), 3) << "success shows nothing";
    // The button is enabled again once the backup has ended.
    EXPECT_TRUE(view->storageTab()->backupButton()->isEnabled());

    // Replacing an existing backup.
    ASSERT_TRUE(store.insertSystem(mail(51, 1)));
    panel->answers = { dest };
    startBackup(0);
    ASSERT_TRUE(waitForBackup());
    // 51 rows: the 51st mail, added after the first copy, shows that the existing file was
    // replaced.
    EXPECT_EQ(rowsIn(dest), 51);
}

TEST_F(StorageTabTest, RefusedAndFailedBackupsShowTheAlertAndChangeNothing)
{
    CofraStore& store = CofraStore::shared();
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(store.insertSystem(mail(i, 60 * i)));
    openStorage();

    // The live archive itself, and its log.
    for (const QString& dest : { store.dbPath(), store.dbPath() + "-wal" }) {
        SCOPED_TRACE(dest.toStdString());
        // Both the archive and its -wal file count as the live archive.
        ASSERT_NO_FATAL_FAILURE(expectBackupRefused(dest, "prefs.storage.backup.error.liveArchive"));
        // The refusal leaves the archive's rows untouched, both through the store and on disk.
        EXPECT_EQ(store.count(), 5);
        EXPECT_EQ(rowsIn(store.dbPath()), 5);
    }

    // A folder that does not exist: the system's text in the alert.
    panel->answers = { QDir::homePath() + "/no/such/folder/backup.db" };
    startBackup(0);
    ASSERT_TRUE(waitForBackup());
    const Alert& error = alerts->shown.last().alert;
    EXPECT_EQ(error.title, L10n::text("prefs.storage.backup.error.title"));
    // The message carries the system's text for a missing file, decoded from the local encoding.
    EXPECT_TRUE(error.message.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << error.message.toStdString();
    // The backup creates no folders along the way.
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/no"));
}

// The settings file is no place for a backup, under any name that leads there: the alert says
// so and the settings stay as they were.
TEST_F(StorageTabTest, ABackupNeverReplacesTheSettings)
{
    CofraStore& store = CofraStore::shared();
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(store.insertSystem(mail(i, 60 * i)));
    PreferencesStore::shared().setRetentionDays(30);
    const QString settings = defaultsPath();
    const QByteArray before = fileBytes(settings);
    ASSERT_FALSE(before.isEmpty());
    const QString folder = QDir::homePath() + "/Backups";
    ASSERT_TRUE(QDir().mkpath(folder));
    // A link in the backups folder that points at the settings file.
    ASSERT_TRUE(QFile::link(settings, folder + "/settings.db"));
    openStorage();

    // Three names: the file itself, the link to it, and a path that climbs to the parent folder
    // and back in.
    for (const QString& dest : { settings, folder + "/settings.db", QFileInfo(settings).absolutePath() + "/../Brindlecast/defaults.json" }) {
        SCOPED_TRACE(dest.toStdString());
        ASSERT_NO_FATAL_FAILURE(expectBackupRefused(dest, "prefs.storage.backup.error.settingsFile"));
        EXPECT_EQ(fileBytes(settings), before);
        // The link itself stays a link: the refusal neither wrote through it nor replaced it.
        EXPECT_TRUE(QFileInfo(folder + "/settings.db").isSymLink());
        EXPECT_TRUE(view->storageTab()->backupButton()->isEnabled());
    }
    // No backup file was left behind; the folder holds only the link.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { "settings.db" });
    // The stored retention of 30 reads back unchanged.
    EXPECT_EQ(UserDefaults(settings).integer("retentionDays"), 30);
}

// A name the save panel let through may lead to the archive or the settings by the time the
// backup is written (another process put a link there in between): the backup is refused with
// the alert the panel's refusal shows, and the files stay as they were.
TEST_F(StorageTabTest, ABackupToANameThatBecameALinkToTheProgramsFilesIsRefused)
{
    CofraStore& store = CofraStore::shared();
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(store.insertSystem(mail(i, 60 * i)));
    PreferencesStore::shared().setRetentionDays(30);
    const QString settings = defaultsPath();
    const QByteArray settingsBytes = fileBytes(settings);
    const QString folder = QDir::homePath() + "/Backups";
    ASSERT_TRUE(QDir().mkpath(folder));
    openStorage();

    struct Case {
        QString linkTo;
        const char* messageKey;
    };
    const Case cases[] = {
        { store.dbPath(), "prefs.storage.backup.error.liveArchive" },
        { store.dbPath() + "-wal", "prefs.storage.backup.error.liveArchive" },
        { settings, "prefs.storage.backup.error.settingsFile" },
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString dest = folder + QStringLiteral("/backup-%1.db").arg(++n);
        SCOPED_TRACE(dest.toStdString() + " -> " + c.linkTo.toStdString());
        panel->answers = { dest };
        // The name comes through the save panel while nothing stands at that path yet.
        const SaveChoice choice = SavePanel::shared().choose(view->window(), SaveRequest {});
        ASSERT_EQ(choice.path, dest);
        // Only after that is the link put at the chosen name, before the copy starts.
        ASSERT_TRUE(QFile::link(c.linkTo, dest));

        const int shown = alerts->shown.size();
        // Called directly with the chosen path, skipping the button and its confirmation.
        view->copyBackup(choice.path);
        ASSERT_TRUE(waitForBackup());
        // Only one alert, the error, since no confirmation was shown.
        ASSERT_EQ(alerts->shown.size(), shown + 1);
        const Alert& error = alerts->shown.last().alert;
        EXPECT_EQ(error.title, L10n::text("prefs.storage.backup.error.title"));
        EXPECT_EQ(error.message, L10n::text(c.messageKey));
        alerts->answer(0);
        // The link was neither written through nor replaced.
        EXPECT_TRUE(QFileInfo(dest).isSymLink());
        EXPECT_EQ(fileBytes(settings), settingsBytes);
        EXPECT_EQ(store.count(), 5);
        EXPECT_EQ(rowsIn(store.dbPath()), 5);
    }
    // The folder holds only the three links, one per case.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), n);
    EXPECT_EQ(UserDefaults(settings).integer("retentionDays"), 30);
}

TEST_F(StorageTabTest, DatabaseSizeIncludesTheWriteAheadLog)
{
    // Rows enough to put well over 100 kB in the log, and few enough that no commit starts a
    // background checkpoint: nothing moves pages into the archive file while the tab and this
    // test read the two sizes.
    CofraStore& store = CofraStore::shared();
    for (int i = 1; i <= 60; ++i)
        ASSERT_TRUE(store.insertSystem(mail(i, 60 * i)));
    const QString path = store.dbPath();
    ASSERT_LT(walFrames(path), CofraStore::kCheckpointPages) << "a checkpoint could run while the sizes are read";
    const qint64 wal = QFileInfo(path + "-wal").size();
    ASSERT_GT(wal, 100 * 1024) << "the rows are expected in the log";
    openStorage();
    // Read after the tab opened; the log's size must not have moved in the meantime.
    const qint64 main = QFileInfo(path).size();
    ASSERT_EQ(QFileInfo(path + "-wal").size(), wal);
    const QLocale locale;
    EXPECT_EQ(view->cofraSize(), locale.formattedDataSize(main + wal, 1, QLocale::DataSizeSIFormat));
    // The shown size differs from that of the archive file alone, so the log was counted.
    EXPECT_NE(view->cofraSize(), locale.formattedDataSize(main, 1, QLocale::DataSizeSIFormat));
}

// A name typed without an extension is given ".db", in the desktop's panel and whatever panel
// answers; a name with one keeps it. The archive's own name stays refused after the extension.
TEST_F(StorageTabTest, ABackupNameWithoutAnExtensionGetsDb)
{
    CofraStore& store = CofraStore::shared();
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(store.insertSystem(mail(i, 60 * i)));
    const QString folder = QDir::homePath() + "/Backups";
    ASSERT_TRUE(QDir().mkpath(folder));
    openStorage();

    struct Case {
        QString answer;
        QString written;
    };
    // A bare name gets .db and an existing extension stays. The dot in the folder name v1.2 is not
    // the name's extension, so notes becomes notes.db.
    const Case cases[] = {
        { folder + "/weekly", folder + "/weekly.db" },
        { folder + "/archive.sqlite", folder + "/archive.sqlite" },
        { folder + "/v1.2/notes", folder + "/v1.2/notes.db" },
    };
    // The nested folder must exist before the backup is written into it.
    ASSERT_TRUE(QDir().mkpath(folder + "/v1.2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        panel->answers = { c.answer };
        startBackup(0);
        ASSERT_TRUE(waitForBackup());
        EXPECT_EQ(rowsIn(c.written), 5);
        // No file exists under the name as typed.
        if (c.answer != c.written) {
            EXPECT_FALSE(QFileInfo::exists(c.answer));
        }
    }

    // The archive's folder and its name without the extension: still the archive.
    const int shown = alerts->shown.size();
    // .../cofra becomes .../cofra.db, the archive itself, so the refusal comes after the extension
    // is added.
    panel->answers = { QFileInfo(store.dbPath()).absolutePath() + "/cofra" };
    startBackup(0);
    ASSERT_TRUE(waitForBackup());
    // The confirmation and then the error.
    ASSERT_EQ(alerts->shown.size(), shown + 2);
    EXPECT_EQ(alerts->shown.last().alert.message, L10n::text("prefs.storage.backup.error.liveArchive"));
    alerts->answer(0);
    EXPECT_EQ(rowsIn(store.dbPath()), 5);

    // The desktop's own panel: the name typed in its field, confirmed with Return.
    SavePanel::setShared(std::make_unique<DesktopSavePanel>());
    // The desktop panel blocks while open, so a timer checks every 20 ms for a visible QFileDialog
    // and drives it.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        // Stopped once the dialog is found, so it is handled only once.
        poll.stop();
        dialog->setDirectory(folder);
        // Looks up the dialog's name field by its object name; without one, nothing is typed.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setText(QStringLiteral("typed"));
            QTest::keyClick(name, Qt::Key_Return);
        }
        // Rejected if still open, so a dialog that did not accept the name cannot hang the test.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    startBackup(0);
    ASSERT_TRUE(waitForBackup());
    EXPECT_EQ(rowsIn(folder + "/typed.db"), 5);
    // Only the name with .db was written.
    EXPECT_FALSE(QFileInfo::exists(folder + "/typed"));
}
