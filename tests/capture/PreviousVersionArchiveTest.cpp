// Archives that earlier versions of the program wrote, opened by this one (the fixtures in
// tests/capture/fixtures, see their READMEs).
//
// previous-version holds what the version that archived undated legacy notes under their note
// ids really stored at its first start: the system records 1 to 6, the dated legacy notes 101 and
// 102 and the undated ones 201 and 202 (dated when they were read); the undated legacy note 3,
// whose id is that of system record 3, it did not store.

#include "CaptureFixture.h"
#include "support/PreviousVersionFixture.h"

#include <QDir>

using namespace bctest;
using bc::NotificationListener;

namespace {

// Installs a fixture before the settings and the store of CaptureTest open their files.
struct FixtureInstalled {
    explicit FixtureInstalled(const QString& name) : madeAt(installArchiveFixture(name)) {}
    const QDateTime madeAt;
};

} // namespace

class ArchiveFixtureTest : protected FixtureInstalled, public CaptureTest {
protected:
    // A minute after the fixture's sources were written: after every date the fixture holds, the
    // times at which its undated notes were read included.
    explicit ArchiveFixtureTest(const QString& fixture) : FixtureInstalled(fixture), CaptureTest(madeAt.addSecs(60)) {}

    void SetUp() override { ASSERT_TRUE(madeAt.isValid()); }

    std::unique_ptr<NotificationListener> listener = makeListener();

    void restart() { CaptureTest::restart(listener); }
    void restartWithTheCursorsLost() { CaptureTest::restartWithTheCursorsLost(listener); }

    // The fixture's legacy database.
    static QString legacyDatabase()
    {
        const QStringList files = QDir(legacyFolderInHome()).entryList({ QStringLiteral("*.db") }, QDir::Files);
        return files.isEmpty() ? QString() : legacyFolderInHome() + u'/' + files.first();
    }

    // The legacy database made anew: only these undated notes, of the app of id 1. The fixture's
    // is kept aside for originalLegacyBack().
    static void legacyMadeAnewWith(const QList<std::pair<qint64, QString>>& notes)
    {
        const QString path = legacyDatabase();
        ASSERT_FALSE(path.isEmpty());
        if (!QFile::exists(path + QStringLiteral(".original"))) {
            ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".original")));
        }
        QFile::remove(path);
        LegacyDbBuilder legacy(path);
        legacy.addApp(1, QStringLiteral("com.example.reminders"));
        for (const auto& [id, title] : notes)
            legacy.addNotification(id, 1, LegacyBlob::notification(title, QStringLiteral("Body of ") + title, std::nullopt));
    }
    static void originalLegacyBack()
    {
        const QString path = legacyDatabase();
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".original"), path));
    }
};

class PreviousVersionArchiveTest : public ArchiveFixtureTest {
protected:
    PreviousVersionArchiveTest() : ArchiveFixtureTest(kPreviousVersionFixture) {}

    // The folders of both source databases, moved away (as to a disk not mounted) or back.
    static QStringList sourceFolders()
    {
        return { QDir::homePath() + QStringLiteral("/Library/Group Containers/group.com.apple.usernoted"),
            legacyFolderInHome() };
    }
    static void moveSourcesAway(bool away)
    {
        for (const QString& folder : sourceFolders()) {
            const QString moved = folder + QStringLiteral(".away");
            ASSERT_TRUE(away ? QDir().rename(folder, moved) : QDir().rename(moved, folder)) << folder.toStdString();
        }
    }

    // Every title the fixture's sources hold, but the deleted ones, once each.
    static QStringList everyTitleBut(const QStringList& deleted)
    {
        QStringList titles { "Ada Lovelace", "Invoice 2291", "Dentist", "Grace Hopper", "Weekly digest", "Alan Turing",
            "Water the plants", "Margaret Hamilton", "Pay the rent", "Katherine Johnson", "Renew the library books" };
        for (const QString& title : deleted)
            titles.removeAll(title);
        titles.sort();
        return titles;
    }

    // The source ids of the rows the previous version stored.
    static inline const QList<qint64> kSystemRecordIds { 1, 2, 3, 4, 5, 6 };
    static inline const QList<qint64> kDatedNoteIds { 101, 102 };
    static inline const QList<qint64> kUndatedNoteIds { 201, 202 };
    // The cursors it saved: the highest system record and the highest legacy note it read.
    static constexpr qint64 kRecIdCursor = 6;
    static constexpr qint64 kNoteIdCursor = 202;

    static QList<qint64> storedNoteIds() { return kSystemRecordIds + kDatedNoteIds + kUndatedNoteIds; }

    // The archive's rows by source id (0 for a row stored without one).
    QMap<qint64, bc::CapturedNotification> rowsByNoteId()
    {
        QMap<qint64, bc::CapturedNotification> rows;
        for (const auto& n : store->fetch(100000))
            rows.insert(n.noteId, n);
        return rows;
    }
};

TEST_F(PreviousVersionArchiveTest, TheRowsThePreviousVersionStoredAreReadBack)
{
    ASSERT_FALSE(store->openProblem()) << store->openProblem()->message.toStdString();
    const QList<bc::CapturedNotification> rows = store->fetch(100000);
    EXPECT_EQ(rows.size(), storedNoteIds().size());
    EXPECT_EQ(store->count(), storedNoteIds().size());
    const QMap<qint64, bc::CapturedNotification> byId = rowsByNoteId();
    EXPECT_EQ(byId.keys(), storedNoteIds());
    EXPECT_FALSE(isArchived(QStringLiteral("Renew the library books"))) << "the undated note 3";

    // The records and the dated notes carry their delivery dates, all before the sources were
    // written; the undated notes the time they were read, after it.
    const auto ms = [](const QDateTime& t) { return t.toMSecsSinceEpoch(); };
    for (qint64 id : kSystemRecordIds + kDatedNoteIds)
        EXPECT_LT(ms(byId.value(id).timestamp), ms(madeAt)) << id;
    for (qint64 id : kUndatedNoteIds) {
        EXPECT_GE(ms(byId.value(id).timestamp), ms(madeAt)) << id;
        EXPECT_LT(ms(byId.value(id).timestamp), ms(clock.now())) << id;
    }

    EXPECT_EQ(store->usernotedRecCursor().id, kRecIdCursor);
    EXPECT_EQ(store->systemNoteCursor().id, kNoteIdCursor);
}

// Nothing was deleted when the archive was upgraded, so nothing told which sources it had read.
// What the user deletes afterwards stays deleted while the sources' folders are away for a
// launch, and once they are back with the cursors lost; the rows the previous version stored are
// not archived a second time. Its cursors carry no keys: the first read checks them by reading the
// sources from the start, and archives the undated note it dropped for its id.
TEST_F(PreviousVersionArchiveTest, ADeletionAfterTheUpgradeSurvivesTheSourcesAwayForALaunch)
{
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), storedNoteIds().size() + 1);
    ASSERT_TRUE(isArchived(QStringLiteral("Renew the library books")));
    const QStringList deleted { "Invoice 2291", "Water the plants" };
    deleteArchived(deleted);

    moveSourcesAway(true);
    restart();
    runCatchUp(*listener);
    moveSourcesAway(false);
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_EQ(archivedTitles(), everyTitleBut(deleted));
}

// The undated notes the previous version archived under their note ids stay out once their rows
// are deleted after the upgrade, by the user (201) or by the retention period (202), when the
// legacy database is read again from its first note. The undated note 3, which that version did
// not store for its id, is archived at the first read (which checks that version's cursors, saved
// without keys, by reading from the start); the retention period ends it with the others, and it
// stays out too.
TEST_F(PreviousVersionArchiveTest, AnUndatedNoteItArchivedStaysOutOnceItsRowIsDeleted)
{
    runCatchUp(*listener);
    ASSERT_TRUE(isArchived(QStringLiteral("Renew the library books")));
    deleteArchived({ "Pay the rent" });
    preferences.setRetentionDays(7);
    clock.advance(qint64(8 * 86400) * 1000);
    EXPECT_EQ(store->deleteOlderThan(7), storedNoteIds().size());

    restartWithTheCursorsLost();
    runCatchUp(*listener);
    EXPECT_EQ(archivedTitles(), QStringList {});
}

// A row the previous version wrote, deleted after the upgrade, keeps out only a note of its own
// texts: the undated note 3 shares its id with system record 3, whose row the user deletes, and is
// archived; the undated note 201, whose row the user deletes, stays out.
TEST_F(PreviousVersionArchiveTest, ADeletedRowOfItsKeepsOutOnlyTheNoteOfItsTexts)
{
    runCatchUp(*listener);
    const QStringList deleted { "Dentist", "Pay the rent" };
    deleteArchived(deleted);

    restartWithTheCursorsLost();
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_EQ(archivedTitles(), everyTitleBut(deleted));
}

// A system record and a legacy note without a date of their own that share an id and texts are
// two notifications, also in an archive the previous version wrote: only its own rows are
// recognised by their texts.
TEST_F(PreviousVersionArchiveTest, AnUndatedNoteWithTheTextsOfANewSystemRecordOfItsIdIsArchivedToo)
{
    runCatchUp(*listener);
    {
        UsernotedDbBuilder db(usernotedPathInHome());
        db.addRecord(9, 1, UsernotedBlob::request("Repeated", "The same body"), secondsAgo(60));
    }
    poll(*listener);
    {
        LegacyDbBuilder legacy(legacyDatabase());
        legacy.addNotification(9, 2, LegacyBlob::notification(QStringLiteral("Repeated"), QStringLiteral("The same body"), std::nullopt));
    }
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    int repeated = 0;
    for (const auto& n : store->fetch(100))
        repeated += n.title == "Repeated" && n.body == "The same body" ? 1 : 0;
    EXPECT_EQ(repeated, 2);
}

// A missing text is the empty text wherever two notes are compared. The archive's columns allow
// NULL, and a NULL text reads as the empty one: a row of the previous version's whose title is
// NULL (this program's versions wrote the empty text; another writer of the file may not) is the
// undated note of its id that has no title, and the two make one row.
TEST_F(PreviousVersionArchiveTest, ARowWithANullTitleIsTheNoteOfItsIdWithoutATitle)
{
    const QString body = QStringLiteral("Rent is due on the first of the month.");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(store->dbPath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE notifications SET title = NULL WHERE system_note_id = 201;", nullptr, nullptr,
                      nullptr),
            SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close_v2(db);
    }
    {
        LegacyDbBuilder legacy(legacyDatabase());
        ASSERT_EQ(sqlite3_exec(legacy.handle(), "DELETE FROM notifications WHERE note_id = 201;", nullptr, nullptr,
                      nullptr),
            SQLITE_OK);
        legacy.addNotification(201, 1, LegacyBlob::notification(std::nullopt, body, std::nullopt));
    }
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    int rows = 0;
    for (const auto& n : store->fetch(100))
        rows += n.body == body ? 1 : 0;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(store->count(), storedNoteIds().size() + 1); // and "Renew the library books", not stored before
}

// previous-version-emptied: the same first start, then that version's "Delete All". An archive
// without a row still tells what that version wrote by the ids it gave: the undated notes whose
// rows it deleted stay out, as they did under it, when the sources are read again from the start.
class EmptiedPreviousVersionArchiveTest : public ArchiveFixtureTest {
protected:
    EmptiedPreviousVersionArchiveTest() : ArchiveFixtureTest(kPreviousVersionEmptiedFixture) {}
};

TEST_F(EmptiedPreviousVersionArchiveTest, TheNotesItDeletedStayOut)
{
    ASSERT_EQ(store->count(), 0);
    {
        LegacyDbBuilder legacy(legacyDatabase());
        legacy.addNotification(203, 1, LegacyBlob::notification(QStringLiteral("Take out the bins"), std::nullopt, std::nullopt));
    }
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_EQ(archivedTitles(), QStringList { "Take out the bins" });
}

// forgetting-version: the version that forgot deletions by date and refused every dated record
// older than what it had forgotten. A launch that kept a week (and noted a time of forgetting), a
// deletion of the undated note 301 ("Call the plumber"), then a launch that kept everything, whose
// legacy database held 20 dated notes (401 to 420) from 60 to 400 days old: it refused them all,
// and its cursor moved past them. It kept the records 1 to 3 and the undated note 302 ("Feed the
// cat").
class ForgettingVersionArchiveTest : public ArchiveFixtureTest {
protected:
    ForgettingVersionArchiveTest() : ArchiveFixtureTest(kForgettingVersionFixture) {}

    static QStringList oldNoteTitles()
    {
        QStringList titles;
        for (int id = 401; id <= 420; ++id)
            titles.append(QStringLiteral("Old note %1").arg(id));
        return titles;
    }
};

// The notes it refused are archived once a read reaches them again; what it deleted stays out and
// nothing is archived twice. What only the forgetting needed is gone from the archive.
TEST_F(ForgettingVersionArchiveTest, TheRecordsItRefusedAreArchivedOnceAReadReachesThem)
{
    ASSERT_EQ(store->count(), 4);
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    poll(*listener);
    const QStringList titles = archivedTitles();
    EXPECT_EQ(titles.size(), 24) << titles.join(", ").toStdString();
    for (const QString& title : oldNoteTitles())
        EXPECT_EQ(titles.count(title), 1) << title.toStdString();
    EXPECT_EQ(titles.count(QStringLiteral("Feed the cat")), 1);
    EXPECT_FALSE(titles.contains(QStringLiteral("Call the plumber")));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(bc::paths::archiveDatabase()).constData(), &db, SQLITE_OPEN_READONLY,
                  nullptr),
        SQLITE_OK);
    const auto count = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_source_records_deleted';"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM archive_facts WHERE name = 'deletions_forgotten_before';"), 0);
    sqlite3_close_v2(db);
}

// It knew an undated note by its note id alone. The note it archived is known by its row's texts
// now: another note of that id, in a legacy database made anew, is archived, and the note itself
// is not archived twice. The deletion it remembered carries no texts and keeps its note id out,
// as it did then.
TEST_F(ForgettingVersionArchiveTest, AnUndatedNoteItArchivedIsKnownByItsTexts)
{
    legacyMadeAnewWith({ { 301, "Another note of 301" }, { 302, "Another note of 302" } });
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    EXPECT_TRUE(isArchived(QStringLiteral("Another note of 302")));
    EXPECT_FALSE(isArchived(QStringLiteral("Another note of 301")));

    originalLegacyBack();
    restartWithTheCursorsLost();
    runCatchUp(*listener);
    const QStringList titles = archivedTitles();
    EXPECT_EQ(titles.count(QStringLiteral("Feed the cat")), 1);
    EXPECT_FALSE(titles.contains(QStringLiteral("Call the plumber")));
    EXPECT_EQ(titles.count(QStringLiteral("Another note of 302")), 1);
}
