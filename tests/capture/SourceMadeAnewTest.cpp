// A read cursor names one record of one database. A database made anew, restored or replaced
// numbers its records again, so an id cursor says nothing unless the database still holds the
// record it was counted at: when it does not (no record of that id, another one, or a cursor saved
// without the key of its record), the read goes from the database's start, as without cursors,
// and the archive's keys keep out what it holds and what the user deleted. Nothing is lost and
// nothing comes twice.

#include "CaptureFixture.h"
#include "store/NoteTexts.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

using namespace bctest;
using Blob = bctest::UsernotedBlob;
using bc::NotificationListener;

namespace {

QString recordTitle(int i) { return QStringLiteral("Record %1").arg(i); }

// Removes a database and the files SQLite keeps beside it.
void removeDatabase(const QString& path)
{
    for (const char* suffix : { "", "-wal", "-shm", "-journal" })
        QFile::remove(path + suffix);
}

} // namespace

// A record's date is kept in its key as text, and found again by that number in the database's
// date index: the text must read back as the very same number.
TEST(RecordKey, ADateReadsBackAsTheSameNumber)
{
    for (const double seconds : { 0.0, -1.5, 720000000.5, 819105851.6701136, 1e-7, 1.0 / 3.0, 4e15 + 0.5, 1e300 }) {
        const QString key = bc::RecordKey::delivered(seconds);
        ASSERT_TRUE(bc::RecordKey::deliveredOf(key).has_value()) << key.toStdString();
        EXPECT_EQ(*bc::RecordKey::deliveredOf(key), seconds) << key.toStdString();
    }
    EXPECT_EQ(bc::RecordKey::delivered(std::numeric_limits<double>::infinity()), bc::RecordKey::withoutDate());
    for (const QString& other : { bc::RecordKey::withoutDate(), QStringLiteral("d:12x"), QStringLiteral("d:"),
             bc::RecordKey::texts("digest"), QString() })
        EXPECT_FALSE(bc::RecordKey::deliveredOf(other).has_value()) << other.toStdString();
}

class SourceMadeAnewTest : public CaptureTest {
protected:
    void restart(std::unique_ptr<NotificationListener>& listener)
    {
        CaptureTest::restart(listener);
        diagnostics.setEntries({});
    }

    // The lines that say a cursor was not trusted.
    QStringList fromTheStartLines() const { return logMessages().filter(QStringLiteral("from its start")); }

    void pollLegacy(NotificationListener& listener)
    {
        listener.pollLegacy();
        ASSERT_TRUE(waitIdle(listener));
    }

    static QString legacyPath() { return legacyFolderInHome() + QStringLiteral("/db.db"); }

    // A legacy note as the system writes it: with a delivery date `ago` seconds back, or none.
    QByteArray legacyNote(const QString& title, std::optional<double> ago)
    {
        return LegacyBlob::notification(title, QStringLiteral("Body of ") + title,
            ago ? std::optional<double>(secondsAgo(*ago)) : std::nullopt);
    }

    // A legacy database of these notes (ids from 1), every other one without a date of its own,
    // the others delivered a minute apart, the last `newest` seconds ago.
    void writeLegacy(const QStringList& titles, double newest)
    {
        removeDatabase(legacyPath());
        LegacyDbBuilder legacy(legacyPath());
        legacy.addApp(1, QStringLiteral("com.example.Mail"));
        for (qsizetype i = 0; i < titles.size(); ++i) {
            const double ago = newest + double(titles.size() - 1 - i) * kMinute;
            legacy.addNotification(i + 1, 1, legacyNote(titles[i], i % 2 ? std::nullopt : std::optional(ago)));
        }
    }

    // A usernoted database of `count` records, ids from 1, delivered a minute apart, the last
    // `newest` seconds ago.
    void writeUsernoted(const QString& prefix, int count, double newest)
    {
        removeDatabase(usernotedPathInHome());
        UsernotedDbBuilder db(usernotedPathInHome());
        db.addApp(1, QStringLiteral("com.example.Notes"));
        db.begin();
        for (int i = 1; i <= count; ++i)
            db.addRecord(i, 1, Blob::request(prefix + QString::number(i), "x"), secondsAgo(newest + (count - i) * kMinute));
        db.commit();
    }

    static QStringList titles(const QString& prefix, int count)
    {
        QStringList out;
        for (int i = 1; i <= count; ++i)
            out.append(prefix + QString::number(i));
        return out;
    }

    // How many rows of each title the archive holds, for the titles that are not there once.
    QMap<QString, int> notOnce(const QStringList& expected)
    {
        QMap<QString, int> counts;
        for (const auto& n : store->fetch(100000))
            ++counts[n.title];
        QMap<QString, int> wrong;
        for (const QString& title : expected)
            if (counts.value(title) != 1)
                wrong.insert(title, counts.value(title));
        return wrong;
    }
};

// The legacy database made anew while the program runs, with more notes than the cursor counted:
// the cursor's note id is there, but its note is another. Every note of the new database is
// archived, with the cursors kept.
TEST_F(SourceMadeAnewTest, ALegacyDatabaseMadeAnewWithMoreNotesIsReadFromItsStart)
{
    const QStringList first = titles(QStringLiteral("First "), 10);
    writeLegacy(first, 2 * kHour);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 10);
    ASSERT_EQ(listener->lastSeenNoteId(), 10);

    const QStringList second = titles(QStringLiteral("Second "), 15);
    writeLegacy(second, kHour);
    pollLegacy(*listener);
    EXPECT_EQ(notOnce(first + second), (QMap<QString, int> {}));
    EXPECT_EQ(store->count(), 25);
    EXPECT_EQ(listener->lastSeenNoteId(), 15);
    EXPECT_EQ(defaults.integer("lastSeenSystemNoteId"), 15);

    // From there the cursor holds: a new note is read after it, and nothing is said.
    diagnostics.setEntries({});
    LegacyDbBuilder(legacyPath()).addNotification(16, 1, legacyNote(QStringLiteral("Second 16"), std::nullopt));
    pollLegacy(*listener);
    EXPECT_TRUE(isArchived(QStringLiteral("Second 16")));
    EXPECT_EQ(store->count(), 26);
    EXPECT_TRUE(fromTheStartLines().isEmpty()) << logMessages().join('\n').toStdString();
}

// The usernoted database made anew between two launches with 400 records, ids 1 to 400, all
// delivered before the time cursor the last launch saved: all 400 are archived at the next launch.
TEST_F(SourceMadeAnewTest, AUsernotedDatabaseMadeAnewIsReadFromItsStartAtTheNextLaunch)
{
    writeUsernoted(QStringLiteral("First "), 300, kMinute);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 300);
    ASSERT_EQ(listener->lastSeenRecId(), 300);
    listener.reset();

    clock.advance(qint64(kHour) * 1000);
    writeUsernoted(QStringLiteral("Second "), 400, 2 * kHour);
    restart(listener);
    runCatchUp(*listener);
    EXPECT_EQ(notOnce(titles(QStringLiteral("First "), 300) + titles(QStringLiteral("Second "), 400)),
        (QMap<QString, int> {}));
    EXPECT_EQ(listener->lastSeenRecId(), 400);
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), 400);
    EXPECT_EQ(fromTheStartLines().size(), 1) << logMessages().join('\n').toStdString();
}

// Both databases made anew and read, the user deletes one notification of each generation, and
// the first databases come back (a restore): nothing is archived twice and the deletions stay,
// with the cursors kept and with them lost.
TEST_F(SourceMadeAnewTest, TheFirstDatabasesBackBringNothingTwice)
{
    const QStringList firstNotes = titles(QStringLiteral("Old note "), 6);
    writeLegacy(firstNotes, 2 * kHour);
    writeUsernoted(QStringLiteral("Old record "), 5, 10 * kMinute);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 11);
    const QString aside = QDir::homePath() + QStringLiteral("/aside");
    ASSERT_TRUE(QDir().mkpath(aside));
    ASSERT_TRUE(QFile::copy(legacyPath(), aside + QStringLiteral("/legacy.db")));
    ASSERT_TRUE(QFile::copy(usernotedPathInHome(), aside + QStringLiteral("/db")));

    const QStringList secondNotes = titles(QStringLiteral("New note "), 8);
    writeLegacy(secondNotes, kHour);
    writeUsernoted(QStringLiteral("New record "), 7, 5 * kMinute);
    pollLegacy(*listener);
    poll(*listener);
    ASSERT_EQ(store->count(), 11 + 15);
    const QStringList deleted { "Old note 2", "New note 3", "Old record 4", "New record 5" };
    deleteArchived(deleted);

    removeDatabase(legacyPath());
    removeDatabase(usernotedPathInHome());
    ASSERT_TRUE(QFile::copy(aside + QStringLiteral("/legacy.db"), legacyPath()));
    ASSERT_TRUE(QFile::copy(aside + QStringLiteral("/db"), usernotedPathInHome()));
    QStringList expected = firstNotes + secondNotes + titles(QStringLiteral("Old record "), 5)
        + titles(QStringLiteral("New record "), 7);
    for (const QString& title : deleted)
        expected.removeAll(title);
    const auto wrongRows = [&] {
        QMap<QString, int> wrong = notOnce(expected);
        for (const QString& title : deleted)
            if (isArchived(title))
                wrong.insert(title, 1);
        return wrong;
    };

    pollLegacy(*listener);
    poll(*listener);
    EXPECT_EQ(wrongRows(), (QMap<QString, int> {}));
    restart(listener);
    runCatchUp(*listener);
    EXPECT_EQ(wrongRows(), (QMap<QString, int> {}));
    restartWithTheCursorsLost(listener);
    diagnostics.setEntries({});
    runCatchUp(*listener);
    EXPECT_EQ(wrongRows(), (QMap<QString, int> {}));
    EXPECT_EQ(store->count(), expected.size());
    // Lost cursors name nothing to check: the launch reads as a first one, and says nothing of it.
    EXPECT_TRUE(fromTheStartLines().isEmpty()) << fromTheStartLines().join('\n').toStdString();
}

// The system removes the note the cursor stops at. That costs one read from the start, and the
// cursor then names a note that is there: the next read goes on from it.
TEST_F(SourceMadeAnewTest, TheNoteAtTheCursorRemovedCostsOneReadFromTheStart)
{
    writeLegacy(titles(QStringLiteral("Note "), 5), kHour);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(listener->lastSeenNoteId(), 5);
    {
        LegacyDbBuilder legacy(legacyPath());
        ASSERT_EQ(sqlite3_exec(legacy.handle(), "DELETE FROM notifications WHERE note_id = 5;", nullptr, nullptr, nullptr),
            SQLITE_OK);
        legacy.addNotification(6, 1, legacyNote(QStringLiteral("Note 6"), kMinute));
        legacy.addNotification(7, 1, legacyNote(QStringLiteral("Note 7"), std::nullopt));
    }
    diagnostics.setEntries({});
    pollLegacy(*listener);
    EXPECT_EQ(fromTheStartLines(), QStringList { QStringLiteral(
        "Note-id cursor 5: the legacy database holds no note of that id — the legacy database is imported from its start") });
    EXPECT_EQ(notOnce(titles(QStringLiteral("Note "), 7)), (QMap<QString, int> {}));
    EXPECT_EQ(listener->lastSeenNoteId(), 7);

    LegacyDbBuilder(legacyPath()).addNotification(8, 1, legacyNote(QStringLiteral("Note 8"), std::nullopt));
    pollLegacy(*listener);
    EXPECT_EQ(fromTheStartLines().size(), 1);
    restart(listener);
    runCatchUp(*listener);
    EXPECT_TRUE(fromTheStartLines().isEmpty());
    EXPECT_EQ(notOnce(titles(QStringLiteral("Note "), 8)), (QMap<QString, int> {}));
    EXPECT_EQ(defaults.integer("lastSeenSystemNoteId"), 8);
}

// A record-id cursor that names no record of the database, together with a time cursor ahead of
// the clock: three launches, each after records were delivered, and a live capture after them.
TEST_F(SourceMadeAnewTest, ARecordIdCursorWithoutItsRecordLosesNothingAcrossLaunches)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.addRecord(1, 1, Blob::request(recordTitle(1), "x"), secondsAgo(3 * 3600));
    db.addRecord(2, 1, Blob::request(recordTitle(2), "x"), secondsAgo(2 * 3600));
    auto listener = makeListener();
    poll(*listener);
    ASSERT_EQ(store->count(), 2);
    listener.reset();
    defaults.setDouble("lastSeenUsernotedTimestamp", clock.now2001() + kDay);
    saveRecordCursor(1000, clock.now2001() + kDay);

    int next = 3;
    for (int launch = 1; launch <= 3; ++launch) {
        clock.advance(10 * 60 * 1000);
        db.addRecord(next, 1, Blob::request(recordTitle(next), "x"), secondsAgo(5 * kMinute));
        restart(listener);
        runCatchUp(*listener);
        EXPECT_TRUE(isArchived(recordTitle(next))) << "launch " << launch;
        EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), next) << "launch " << launch;
        EXPECT_EQ(listener->lastSeenRecId(), next) << "launch " << launch;
        // Said once, at the launch that found it.
        EXPECT_EQ(fromTheStartLines().size(), launch == 1 ? 1 : 0) << logMessages().join('\n').toStdString();
        ++next;
    }

    clock.advance(60 * 1000);
    db.addRecord(next, 1, Blob::request(recordTitle(next), "x"), secondsAgo(1));
    poll(*listener);
    for (int i = 1; i <= next; ++i)
        EXPECT_TRUE(isArchived(recordTitle(i))) << i;
    EXPECT_EQ(store->count(), next);
    EXPECT_LE(defaults.doubleValue("lastSeenUsernotedTimestamp"), clock.now2001());
}

// A live poll that finds no record of the cursor's id in a database made anew goes on from the
// records there, and says so once, naming the cursor.
TEST_F(SourceMadeAnewTest, APollReadsADatabaseMadeAnewWithFewerRecordsFromItsStart)
{
    {
        UsernotedDbBuilder first(usernotedPathInHome());
        first.addApp(1, QStringLiteral("com.example.Notes"));
        for (int i = 101; i <= 150; ++i)
            first.addRecord(i, 1, Blob::request(recordTitle(i), "x"), secondsAgo(3600 - i));
    }
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 50);
    ASSERT_EQ(listener->lastSeenRecId(), 150);

    // The service starts a new database; its ids begin again.
    removeDatabase(usernotedPathInHome());
    UsernotedDbBuilder fresh(usernotedPathInHome());
    fresh.addApp(1, QStringLiteral("com.example.Notes"));
    fresh.addRecord(1, 1, Blob::request("New database, first", "x"), secondsAgo(10));
    fresh.addRecord(2, 1, Blob::request("New database, second", "x"), secondsAgo(5));
    diagnostics.setEntries({});
    poll(*listener);
    EXPECT_EQ(fromTheStartLines(), QStringList { QStringLiteral(
        "Record-id cursor 150: the database holds no record of that id — the database is read from its start") });
    EXPECT_TRUE(isArchived("New database, first"));
    EXPECT_TRUE(isArchived("New database, second"));
    EXPECT_EQ(listener->lastSeenRecId(), 2);
    EXPECT_EQ(defaults.integer("lastSeenUsernotedRecId"), 2);
    EXPECT_EQ(diagnostics.lastSeenRecId(), 2);

    // From here on the cursor holds: a record of the new database dated before the time cursor
    // comes in as one not yet seen, and nothing is said again.
    fresh.addRecord(3, 1, Blob::request("New database, dated back", "x"), secondsAgo(600));
    poll(*listener);
    EXPECT_TRUE(isArchived("New database, dated back"));
    EXPECT_EQ(fromTheStartLines().size(), 1);
    EXPECT_EQ(listener->lastSeenRecId(), 3);
    EXPECT_EQ(store->count(), 53);
}

// A note-id cursor an earlier version saved carries no key: the import checks it once by reading
// from the start, within the retention period, each note once; it says so as news, not as a fault.
TEST_F(SourceMadeAnewTest, ANoteIdCursorWithoutAKeyIsCheckedOnceFromTheStart)
{
    preferences.setRetentionDays(7);
    LegacyDbBuilder legacy(legacyPath());
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(1, 1, LegacyBlob::notification(QStringLiteral("Older than the retention"), std::nullopt,
        secondsAgo(9 * kDay)));
    legacy.addNotification(2, 1, LegacyBlob::notification(QStringLiteral("Archived before"), std::nullopt, secondsAgo(3600)));
    legacy.addNotification(3, 1, LegacyBlob::notification(QStringLiteral("Not yet imported"), std::nullopt, secondsAgo(600)));
    archiveNote(2, QStringLiteral("com.example.Mail"), QStringLiteral("Archived before"), secondsAgo(3600));
    defaults.setInteger("lastSeenSystemNoteId", 2);

    auto listener = makeListener();
    runCatchUp(*listener);
    EXPECT_EQ(fromTheStartLines(), QStringList { QStringLiteral(
        "Note-id cursor 2: saved without the key of its record — the legacy database is imported from its start") });
    for (const auto& entry : diagnostics.entries()) {
        if (entry.message.contains(QStringLiteral("from its start"))) {
            EXPECT_EQ(entry.level, bc::DiagnosticEntry::Level::info);
        }
    }
    EXPECT_TRUE(isArchived("Not yet imported"));
    EXPECT_FALSE(isArchived("Older than the retention"));
    EXPECT_EQ(store->count(), 2);
    EXPECT_EQ(listener->lastSeenNoteId(), 3);
    EXPECT_EQ(defaults.integer("lastSeenSystemNoteId"), 3);

    // The import goes on, live and at the next launch, with nothing more to say.
    legacy.addNotification(4, 1, LegacyBlob::notification(QStringLiteral("Live"), std::nullopt, secondsAgo(60)));
    pollLegacy(*listener);
    EXPECT_TRUE(isArchived("Live"));
    legacy.addNotification(5, 1, LegacyBlob::notification(QStringLiteral("At the next launch"), std::nullopt, secondsAgo(30)));
    restart(listener);
    runCatchUp(*listener);
    EXPECT_TRUE(isArchived("At the next launch"));
    EXPECT_TRUE(fromTheStartLines().isEmpty());
    EXPECT_EQ(store->count(), 4);
    EXPECT_EQ(defaults.integer("lastSeenSystemNoteId"), 5);
}

// The cursors of an archive from before they had keys: the first read checks them from the start,
// and reaches back at least as far as they would have. The program was away for fifty days:
// records delivered since its last read are archived, those it read are not archived again.
TEST_F(SourceMadeAnewTest, CursorsSavedWithoutKeysAreCheckedOnceAndLoseNothing)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    const QList<std::pair<qint64, double>> records { { 1, 52 * kDay }, { 2, 50 * kDay }, { 3, 45 * kDay },
        { 4, 40 * kDay }, { 5, kDay } };
    for (const auto& [id, ago] : records)
        db.addRecord(id, 1, Blob::request(recordTitle(int(id)), "x"), secondsAgo(ago));
    archiveNote(1, QStringLiteral("com.example.Notes"), recordTitle(1), secondsAgo(52 * kDay));
    archiveNote(2, QStringLiteral("com.example.Notes"), recordTitle(2), secondsAgo(50 * kDay));
    defaults.setInteger("lastSeenUsernotedRecId", 2);
    defaults.setDouble("lastSeenUsernotedTimestamp", secondsAgo(50 * kDay));
    defaults.setIntegerArray("lastSeenUsernotedRecIds", { 2 });

    auto listener = makeListener();
    runCatchUp(*listener);
    EXPECT_EQ(notOnce({ recordTitle(1), recordTitle(2), recordTitle(3), recordTitle(4), recordTitle(5) }),
        (QMap<QString, int> {}));
    EXPECT_EQ(fromTheStartLines(), QStringList { QStringLiteral(
        "Record-id cursor 2: saved without the key of its record — the database is read from its start") });
    EXPECT_EQ(listener->lastSeenRec(),
        (bc::IdCursor { 5, bc::RecordKey::delivered(secondsAgo(kDay), rowUuid(usernotedPathInHome(), 5)) }));
    EXPECT_EQ(store->usernotedRecCursor(), listener->lastSeenRec());
}

// A database that cannot be read at the moment (a writer holds its lock) says nothing of which
// database it is: the cursor stays, and the next read goes on from it.
TEST_F(SourceMadeAnewTest, ALockedDatabaseLeavesTheCursorAsItIs)
{
    writeLegacy(titles(QStringLiteral("Note "), 4), kHour);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(listener->lastSeenNoteId(), 4);
    const QString key = defaults.string("lastSeenSystemNoteKey").value_or(QString());
    ASSERT_FALSE(key.isEmpty());
    {
        LegacyDbBuilder writer(legacyPath());
        ASSERT_EQ(sqlite3_exec(writer.handle(), "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
        pollLegacy(*listener);
        sqlite3_exec(writer.handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    EXPECT_TRUE(fromTheStartLines().isEmpty()) << fromTheStartLines().join('\n').toStdString();
    EXPECT_EQ(listener->lastSeenNoteId(), 4);
    EXPECT_EQ(defaults.integer("lastSeenSystemNoteId"), 4);
    EXPECT_EQ(defaults.string("lastSeenSystemNoteKey"), key);

    LegacyDbBuilder(legacyPath()).addNotification(5, 1, legacyNote(QStringLiteral("Note 5"), std::nullopt));
    pollLegacy(*listener);
    EXPECT_TRUE(fromTheStartLines().isEmpty());
    EXPECT_EQ(notOnce(titles(QStringLiteral("Note "), 5)), (QMap<QString, int> {}));
}

// --- what a key holds: a record's own uuid beside its date or texts ------------------------------

// A key holds the record's uuid beside what it held before: a key of the same date or texts
// under another uuid is another record, and a key saved before keys held uuids is checked once.
TEST(RecordKey, TheUuidTellsRecordsOfTheSameDateOrTextsApart)
{
    const QByteArray uuid = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray another = QByteArray::fromHex("ffeeddccbbaa99887766554433221100");
    const QString dated = bc::RecordKey::delivered(720000000.5, uuid);
    EXPECT_EQ(bc::RecordKey::deliveredOf(dated), 720000000.5);
    EXPECT_EQ(bc::RecordKey::uuidOf(dated), uuid);
    EXPECT_TRUE(bc::RecordKey::uuidOf(bc::RecordKey::delivered(720000000.5)).isEmpty());
    EXPECT_FALSE(bc::RecordKey::deliveredOf(bc::RecordKey::withoutDate(uuid)).has_value());

    using Found = bc::RecordKey::Found;
    const QString texts = bc::RecordKey::texts("digest", uuid);
    const struct {
        QString cursor;
        std::optional<QString> atId;
        Found found;
    } cases[] = {
        { dated, dated, Found::same },
        { texts, texts, Found::same },
        { dated, bc::RecordKey::delivered(720000000.5, another), Found::other },
        { texts, bc::RecordKey::texts("digest", another), Found::other },
        { texts, bc::RecordKey::texts("digest"), Found::other },
        { bc::RecordKey::texts("digest"), bc::RecordKey::texts("another digest", uuid), Found::other },
        { bc::RecordKey::texts("digest"), texts, Found::withoutUuid },
        { bc::RecordKey::delivered(720000000.5), dated, Found::withoutUuid },
        { bc::RecordKey::delivered(720000000.5), bc::RecordKey::delivered(720000000.5), Found::same },
        // Where both hold a uuid, it alone decides.
        { dated, bc::RecordKey::byUuid(uuid), Found::same },
        { texts, bc::RecordKey::delivered(1.0, uuid), Found::same },
        { dated, bc::RecordKey::byUuid(another), Found::other },
        { dated, std::nullopt, Found::none },
        { QString(), dated, Found::unkeyed },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bc::RecordKey::compare(c.cursor, c.atId), c.found)
            << c.cursor.toStdString() << " against " << c.atId.value_or("none").toStdString();
}

// Apps repeat their texts ("Backup complete"): a legacy database made anew whose note at the
// cursor's id is an undated note of the same app and texts is another database all the same,
// told by the note's own uuid. Every note of the new database is archived.
TEST_F(SourceMadeAnewTest, ANoteOfTheSameAppAndTextsAtTheCursorIsAnotherNoteUnderAnotherUuid)
{
    const auto write = [&](const QString& prefix, int count, double newest) {
        removeDatabase(legacyPath());
        LegacyDbBuilder legacy(legacyPath());
        legacy.addApp(1, QStringLiteral("com.example.Backup"));
        for (int i = 1; i <= count; ++i) {
            legacy.addNotification(i, 1, i == 5
                    ? LegacyBlob::notification(QStringLiteral("Backup complete"), QStringLiteral("All files saved"), std::nullopt)
                    : legacyNote(prefix + QString::number(i), i % 2 ? std::nullopt : std::optional(newest + (count - i) * kMinute)));
        }
    };
    write(QStringLiteral("First "), 5, 2 * kHour);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 5);
    ASSERT_EQ(listener->lastSeenNoteId(), 5);

    write(QStringLiteral("Second "), 9, kHour);
    diagnostics.setEntries({});
    pollLegacy(*listener);
    QStringList second = titles(QStringLiteral("Second "), 9);
    second.removeAll(QStringLiteral("Second 5"));
    EXPECT_EQ(notOnce(titles(QStringLiteral("First "), 4) + second + QStringList { "Backup complete" }),
        (QMap<QString, int> {})) << archivedTitles().join(", ").toStdString();
    EXPECT_EQ(fromTheStartLines(), QStringList { QStringLiteral(
        "Note-id cursor 5: another note holds that id — the legacy database is imported from its start") });
    EXPECT_EQ(listener->lastSeenNoteId(), 9);
}

// The same for the usernoted database: a record at the cursor's id delivered at the very date of
// the cursor's record, in a database made anew.
TEST_F(SourceMadeAnewTest, ARecordOfTheSameDateAtTheCursorIsAnotherRecordUnderAnotherUuid)
{
    const double cursorDate = secondsAgo(kHour);
    const auto write = [&](const QString& prefix, int count) {
        removeDatabase(usernotedPathInHome());
        UsernotedDbBuilder db(usernotedPathInHome());
        db.addApp(1, QStringLiteral("com.example.Notes"));
        // The second generation's other records are delivered at other times.
        const double shift = prefix == QStringLiteral("First ") ? 0 : 7;
        for (int i = 1; i <= count; ++i)
            db.addRecord(i, 1, Blob::request(prefix + QString::number(i), "x"), cursorDate + (i - 5) * kMinute + (i == 5 ? 0 : shift));
    };
    write(QStringLiteral("First "), 5);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 5);
    ASSERT_EQ(listener->lastSeenRecId(), 5);
    ASSERT_EQ(listener->lastSeenTimestamp(), cursorDate);

    write(QStringLiteral("Second "), 8);
    diagnostics.setEntries({});
    poll(*listener);
    QStringList second = titles(QStringLiteral("Second "), 8);
    second.removeAll(QStringLiteral("Second 5")); // the archive knows a record by its id and date
    EXPECT_EQ(notOnce(titles(QStringLiteral("First "), 5) + second), (QMap<QString, int> {}));
    EXPECT_EQ(fromTheStartLines(), QStringList { QStringLiteral(
        "Record-id cursor 5: another record holds that id — the database is read from its start") });
    EXPECT_EQ(listener->lastSeenRecId(), 8);
}

// Cursors saved before keys held uuids name their record by its date or texts alone: the first
// read checks them once from the start, says so as news, and loses nothing.
TEST_F(SourceMadeAnewTest, KeysSavedWithoutUuidsAreCheckedOnceAndLoseNothing)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    LegacyDbBuilder legacy(legacyPath());
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    const auto add = [&](int i) {
        db.addRecord(i, 1, Blob::request(recordTitle(i), "x"), secondsAgo((10 - i) * kMinute));
        legacy.addNotification(i, 1, legacyNote(QStringLiteral("Note %1").arg(i), std::nullopt));
    };
    for (int i = 1; i <= 3; ++i)
        add(i);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 6);
    // What the last version saved: record 3 by its date alone, note 3 (undated) by its texts.
    const auto withoutUuid = [&](const char* name) {
        const QString key = defaults.string(QString::fromLatin1(name)).value_or(QString());
        ASSERT_FALSE(bc::RecordKey::uuidOf(key).isEmpty()) << name;
        defaults.setString(QString::fromLatin1(name), key.left(key.indexOf(QStringLiteral(" u:"))));
    };
    withoutUuid("lastSeenUsernotedRecKey");
    withoutUuid("lastSeenSystemNoteKey");

    for (int i = 4; i <= 5; ++i)
        add(i);
    restart(listener);
    runCatchUp(*listener);
    EXPECT_EQ(fromTheStartLines(),
        (QStringList { "Record-id cursor 3: saved without the uuid of its record — the database is read from its start",
            "Note-id cursor 3: saved without the uuid of its record — the legacy database is imported from its start" }));
    for (const auto& entry : diagnostics.entries()) {
        if (entry.message.contains(QStringLiteral("from its start"))) {
            EXPECT_EQ(entry.level, bc::DiagnosticEntry::Level::info);
        }
    }
    EXPECT_EQ(notOnce(titles(QStringLiteral("Record "), 5) + titles(QStringLiteral("Note "), 5)), (QMap<QString, int> {}));
    EXPECT_EQ(bc::RecordKey::uuidOf(store->usernotedRecCursor().key), rowUuid(usernotedPathInHome(), 5));
    EXPECT_EQ(bc::RecordKey::uuidOf(store->systemNoteCursor().key), rowUuid(legacyPath(), 5));

    restart(listener);
    runCatchUp(*listener);
    EXPECT_TRUE(fromTheStartLines().isEmpty()) << fromTheStartLines().join('\n').toStdString();
}

// --- the app table of the file read ---------------------------------------------------------------

// A copy of the legacy database whose apps are numbered the other way, copied over it in place
// (the same file, so no replace event): the notes added in the copy come under their own apps, and
// nothing is archived twice.
TEST_F(SourceMadeAnewTest, ACopyWithItsAppsNumberedOtherwiseCopiedInPlaceIsReadWithItsOwnApps)
{
    {
        LegacyDbBuilder legacy(legacyPath());
        legacy.addApp(1, QStringLiteral("com.example.Mail"));
        legacy.addApp(2, QStringLiteral("com.example.Calendar"));
        for (int i = 1; i <= 6; ++i)
            legacy.addNotification(i, 1 + i % 2,
                legacyNote(QStringLiteral("Note %1").arg(i), i % 2 ? std::nullopt : std::optional(kHour - i * kMinute)));
    }
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), 6);
    ASSERT_EQ(listener->lastSeenNoteId(), 6);

    const QString copy = QDir::homePath() + QStringLiteral("/copy.db");
    ASSERT_TRUE(QFile::copy(legacyPath(), copy));
    {
        LegacyDbBuilder legacy(copy);
        for (const char* statement : { "UPDATE app_info SET app_id = app_id + 10;", "UPDATE app_info SET app_id = 13 - app_id;",
                 "UPDATE notifications SET app_id = 3 - app_id;" })
            ASSERT_EQ(sqlite3_exec(legacy.handle(), statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        legacy.addNotification(7, 2, legacyNote(QStringLiteral("Mail 7"), std::nullopt));
        legacy.addNotification(8, 1, legacyNote(QStringLiteral("Calendar 8"), kMinute));
    }
    QFile source(copy);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile target(legacyPath());
    ASSERT_TRUE(target.open(QIODevice::WriteOnly)); // truncated and written: the same file
    ASSERT_EQ(target.write(source.readAll()), source.size());
    target.close();

    pollLegacy(*listener);
    QMap<QString, QString> apps;
    for (const auto& n : store->fetch(100))
        apps.insert(n.title, n.appBundleId);
    EXPECT_EQ(apps.value("Mail 7"), "com.example.Mail");
    EXPECT_EQ(apps.value("Calendar 8"), "com.example.Calendar");
    QStringList expected = titles(QStringLiteral("Note "), 6) << "Mail 7" << "Calendar 8";
    EXPECT_EQ(notOnce(expected), (QMap<QString, int> {}));
    EXPECT_EQ(store->count(), 8);
    EXPECT_EQ(listener->legacyAppNameCache().value(1), "com.example.Calendar");
}

// --- no read from an unchecked cursor -------------------------------------------------------------

// A writer that keeps the usernoted database to itself: the poll reads nothing, says why, and does
// not call that "no new records"; the cursors stand, and the next poll reads.
TEST_F(SourceMadeAnewTest, AUsernotedDatabaseLockedByAWriterIsNotReadAndSaysSo)
{
    writeUsernoted(QStringLiteral("Record "), 3, 10 * kMinute);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(listener->lastSeenRecId(), 3);
    const bc::IdCursor cursor = store->usernotedRecCursor();
    UsernotedDbBuilder(usernotedPathInHome()).addRecord(4, 1, Blob::request(recordTitle(4), "x"), secondsAgo(kMinute));

    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(usernotedPathInHome()).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    diagnostics.setEntries({});
    poll(*listener);
    sqlite3_close_v2(writer);
    const QStringList lines = logMessages();
    EXPECT_EQ(lines.filter("Could not read the database").size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("locked").size() == 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("no new records").isEmpty()) << lines.join('\n').toStdString();
    EXPECT_FALSE(isArchived(recordTitle(4)));
    EXPECT_EQ(listener->lastSeenRec(), cursor);
    EXPECT_EQ(store->usernotedRecCursor(), cursor);

    poll(*listener);
    EXPECT_TRUE(isArchived(recordTitle(4)));
    EXPECT_TRUE(fromTheStartLines().isEmpty()) << fromTheStartLines().join('\n').toStdString();
}

// A database whose statements cannot be prepared (here it has no record table) is not one with
// no new records: the poll says what kept it from reading.
TEST_F(SourceMadeAnewTest, AReadWhoseStatementsCannotBePreparedSaysSo)
{
    sqlite3* db = nullptr;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(usernotedPathInHome()).absolutePath()));
    ASSERT_EQ(sqlite3_open(QFile::encodeName(usernotedPathInHome()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE app (app_id INTEGER PRIMARY KEY, identifier VARCHAR);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    auto listener = makeListener();
    poll(*listener);
    EXPECT_EQ(logMessages().filter("Could not read the database"),
        QStringList { "Could not read the database: no such table: record — nothing read; the next poll tries again" });
    EXPECT_TRUE(logMessages().filter("no new records").isEmpty()) << logMessages().join('\n').toStdString();
}

// The check fails (the note at the cursor's id cannot be read: a damaged page) while the rows
// after it could be: nothing is read. Read on from an unchecked cursor, a database made anew
// would lose its first notes, and the cursor's key would name its note from then on, so that
// no later check found out. Once the note can be read, the database is read from its start.
// The databases keep no uuids: the check decodes the note at the cursor.
TEST_F(SourceMadeAnewTest, ACheckThatCouldNotBeMadeReadsNothingUntilItCanBe)
{
    const auto write = [&](const QString& prefix, int count, double ago) {
        removeDatabase(legacyPath());
        LegacyDbBuilder legacy(legacyPath());
        legacy.addApp(1, QStringLiteral("com.example.Mail"));
        for (int i = 1; i <= count; ++i)
            if (i != 4)
                legacy.addNotification(i, 1, legacyNote(prefix + QString::number(i), std::nullopt));
        // The note at the cursor's id, large enough for pages of its own.
        legacy.addNotification(4, 1, LegacyBlob::notification(prefix + QStringLiteral("4"), QString(20000, u'x'), secondsAgo(ago)));
        ASSERT_EQ(sqlite3_exec(legacy.handle(), "UPDATE notifications SET uuid = NULL;", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    write(QStringLiteral("First "), 4, 2 * kHour);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(listener->lastSeenNoteId(), 4);
    const bc::IdCursor cursor = store->systemNoteCursor();

    write(QStringLiteral("Second "), 8, kHour);
    QList<qint64> pages;
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(legacyPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'notifications' AND pagetype = 'overflow'", -1, &st,
            nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            pages.append(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
    }
    ASSERT_GE(pages.size(), 2);
    // Each overflow page begins with the number of the next: they all point beyond the file.
    QFile file(legacyPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QMap<qint64, QByteArray> intact;
    for (const qint64 page : pages) {
        file.seek((page - 1) * 4096);
        intact.insert(page, file.read(4));
        file.seek((page - 1) * 4096);
        file.write(QByteArray(4, '\x7f'));
    }
    file.close();

    diagnostics.setEntries({});
    pollLegacy(*listener);
    const QStringList lines = logMessages().filter("Could not read the legacy database");
    ASSERT_EQ(lines.size(), 1) << logMessages().join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("could not be checked")) << lines[0].toStdString();
    EXPECT_EQ(store->count(), 4);
    EXPECT_EQ(listener->lastSeenNote(), cursor);
    EXPECT_EQ(store->systemNoteCursor(), cursor);

    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    for (auto page = intact.cbegin(); page != intact.cend(); ++page) {
        file.seek((page.key() - 1) * 4096);
        file.write(page.value());
    }
    file.close();
    pollLegacy(*listener);
    EXPECT_EQ(notOnce(titles(QStringLiteral("First "), 4) + titles(QStringLiteral("Second "), 8)), (QMap<QString, int> {}));
    EXPECT_EQ(listener->lastSeenNoteId(), 8);
}

// --- what the mutants showed missing -----------------------------------------------------------------

// A database made anew whose newest record has no date: the cursor then names that record by its
// missing date and its uuid, and holds. One read from the start, not one at every poll.
TEST_F(SourceMadeAnewTest, ARecordWithoutADateAtTheCursorCostsOneReadFromTheStart)
{
    writeUsernoted(QStringLiteral("First "), 3, 10 * kMinute);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(listener->lastSeenRecId(), 3);

    writeUsernoted(QStringLiteral("Second "), 2, 5 * kMinute);
    UsernotedDbBuilder(usernotedPathInHome()).addRecord(3, 1, Blob::request("Second 3", "x"), std::nan(""));
    diagnostics.setEntries({});
    for (int poll = 0; poll < 3; ++poll)
        this->poll(*listener);
    EXPECT_EQ(fromTheStartLines().size(), 1) << fromTheStartLines().join('\n').toStdString();
    EXPECT_EQ(listener->lastSeenRec(), (bc::IdCursor { 3, bc::RecordKey::withoutDate(rowUuid(usernotedPathInHome(), 3)) }));
    EXPECT_TRUE(isArchived("Second 2"));
}

// A legacy database made anew with fewer notes: its cursor, below the one saved before, is saved
// in the settings, so the next launch goes on from it instead of reading it all again.
TEST_F(SourceMadeAnewTest, ALegacyDatabaseMadeAnewWithFewerNotesLeavesItsCursorInTheSettings)
{
    writeLegacy(titles(QStringLiteral("First "), 10), 2 * kHour);
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(listener->lastSeenNoteId(), 10);

    writeLegacy(titles(QStringLiteral("Second "), 5), kHour);
    diagnostics.setEntries({});
    pollLegacy(*listener);
    ASSERT_EQ(fromTheStartLines().size(), 1);
    EXPECT_EQ(store->systemNoteCursor(), listener->lastSeenNote());
    EXPECT_EQ(store->systemNoteCursor().id, 5);

    restart(listener);
    runCatchUp(*listener);
    EXPECT_TRUE(fromTheStartLines().isEmpty()) << fromTheStartLines().join('\n').toStdString();
    EXPECT_EQ(notOnce(titles(QStringLiteral("First "), 10) + titles(QStringLiteral("Second "), 5)), (QMap<QString, int> {}));
}
