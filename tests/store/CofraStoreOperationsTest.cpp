/*
 * Tests CofraStore's everyday operations: live inserts with a duplicate window and an exclusion
 * list, system inserts keyed by note id, paged fetches with pinned rows first, time handling
 * across zones, pinning, the various deletes, the app list, query plans and concurrent use. Live
 * insert and insertSystem follow different rules, so each is exercised on its own path. Rows
 * planted through Raw cover values the store's own inserts do not produce, such as NULL columns
 * and ids above 32 bits. Two tests change the process time zone, one through ScopedTimeZone and
 * one by setting TZ and restoring it at the end.
 */
#include "StoreTestUtil.h"
#include "export/ExportDates.h"
#include "ui/DateFormats.h"

#include <QSet>
#include <ctime>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#include <limits>

using namespace storetest;

TEST_F(StoreTest, LiveInsertDuplicateWindowIsStrictBothWays)
{
    // offset is in seconds from the first insert; stored says whether the second, identical
    // notification must be kept.
    struct Case { double offset; bool stored; };
    // Any gap strictly under 300 seconds either way is a duplicate, even 299.999; exactly 300
    // before or after is stored, so the window is open at both ends.
    const Case cases[] = { { -299, false }, { 299, false }, { -299.999, false }, { 0, false },
        { -300, true }, { 300, true }, { 1000, true } };
    for (const Case& c : cases) {
        bc::CofraStore& s = open();
        // deleteAll empties the store so each case starts with no rows.
        s.deleteAll();
        ASSERT_TRUE(s.insert(notification().bundle("com.mail").title("Hello").body("Body").at(kNow)));
        EXPECT_EQ(s.insert(notification().bundle("com.mail").title("Hello").body("Body").at(kNow.addMSecs(qint64(c.offset * 1000)))), c.stored)
            << "offset " << c.offset;
        EXPECT_EQ(s.count(), c.stored ? 2 : 1);
    }
}

TEST_F(StoreTest, LiveInsertComparesAppTitleAndBodyExactly)
{
    bc::CofraStore& s = open();
    ASSERT_TRUE(s.insert(notification().bundle("com.mail").title("Hello").body("Body").at(kNow)));
    EXPECT_TRUE(s.insert(notification().bundle("com.chat").title("Hello").body("Body").at(kNow)));   // same text, other app
    EXPECT_TRUE(s.insert(notification().bundle("com.mail").title("hello").body("Body").at(kNow)));   // letter case counts
    EXPECT_TRUE(s.insert(notification().bundle("com.mail").title("Hello").body("Body ").at(kNow)));  // byte for byte
    // The same app, title and body ten seconds earlier falls inside the window and is refused.
    EXPECT_FALSE(s.insert(notification().bundle("com.mail").title("Hello").body("Body").at(kNow.addSecs(-10))));
    EXPECT_EQ(s.count(), 4);
    // A stored row reads back with note id 0 and its own row id.
    const auto rows = s.fetch(10);
    EXPECT_EQ(rows.size(), 4);
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const auto& n) { return n.noteId == 0 && n.dbId > 0; }));
}

TEST_F(StoreTest, LiveInsertReadsExclusionsOnEveryCall)
{
    bc::CofraStore& s = open();
    defaults->setStringArray("excludedBundleIds", { "com.secret" });
    // excludedBundleIds is read from the defaults on each insert, so clearing it takes effect at
    // the very next call.
    EXPECT_FALSE(s.insert(notification().bundle("com.secret").title("t").body("b").at(kNow)));
    EXPECT_EQ(s.count(), 0);
    defaults->setStringArray("excludedBundleIds", {});
    EXPECT_TRUE(s.insert(notification().bundle("com.secret").title("t").body("b").at(kNow)));
    // A value that is not an array of strings excludes nothing.
    defaults->setString("excludedBundleIds", "com.other");
    EXPECT_TRUE(s.insert(notification().bundle("com.other").title("t").body("b").at(kNow)));
}

TEST_F(StoreTest, SystemInsertKeysOnNoteIdOnly)
{
    bc::CofraStore& s = open();
    defaults->setStringArray("excludedBundleIds", { "com.a" });
    EXPECT_TRUE(s.insertSystem(notification().bundle("com.a").title("t").body("b").at(kNow).noteId(41)));   // no exclusion test here
    EXPECT_TRUE(s.insertSystem(notification().bundle("com.a").title("t").body("b").at(kNow).noteId(42)));   // no duplicate window either
    // A repeated note id is refused even with a new title, and the stored title stays 't', so the
    // first insert wins.
    EXPECT_FALSE(s.insertSystem(notification().bundle("com.a").title("changed").body("b").at(kNow).noteId(41)));
    const auto rows = s.fetch(10);
    ASSERT_EQ(rows.size(), 2);
    for (const auto& r : rows)
        EXPECT_EQ(r.title, "t");
    // 41 + 42 = 83 shows both note ids were stored, whatever order fetch returns them in.
    EXPECT_EQ(rows[0].noteId + rows[1].noteId, 83);
    // After a failed insert the change count of an earlier statement must not leak into the result.
    EXPECT_TRUE(s.insertSystem(notification().bundle("com.b").title("t").body("b").at(kNow).noteId(43)));
    EXPECT_FALSE(s.insertSystem(notification().bundle("com.b").title("t").body("b").at(kNow).noteId(43)));
}

TEST_F(StoreTest, FetchListsPinnedFirstThenNewest)
{
    bc::CofraStore& s = open();
    // Times rise with i (ago(1000 - 10i)), so n9 is the newest.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(s.insertSystem(notification().bundle("com.a").title(QString("n%1").arg(i)).body("b").at(ago(1000 - i * 10)).noteId(100 + i)));
    const auto all = s.fetch(10);
    for (int i : { 2, 5, 7 })
        s.togglePin(std::find_if(all.begin(), all.end(), [i](const auto& n) { return n.title == QString("n%1").arg(i); })->dbId);

    QStringList titles;
    QList<bool> pins;
    for (const auto& n : s.fetch(6)) {
        titles << n.title;
        pins << n.pinned;
    }
    // Pinned rows come first, newest first among themselves (n7, n5, n2), then the newest unpinned
    // rows (n9, n8, n6); the limit of 6 cuts off the rest.
    EXPECT_EQ(titles, (QStringList { "n7", "n5", "n2", "n9", "n8", "n6" }));
    EXPECT_EQ(pins, (QList<bool> { true, true, true, false, false, false }));

    // Fields read back as stored; a row keeps its record id across reads, and rows differ.
    const auto again = s.fetch(2);
    const auto first = s.fetch(2);
    EXPECT_EQ(again[0].dbId, first[0].dbId);
    EXPECT_EQ(again[0].id, first[0].id);
    EXPECT_NE(first[0].id, first[1].id);
    // The first row is the pinned n7, inserted with note id 100 + 7.
    EXPECT_EQ(first[0].noteId, 107);
    EXPECT_EQ(first[0].appBundleId, "com.a");
    EXPECT_EQ(first[0].appName, "a");
    EXPECT_EQ(first[0].timestamp.toMSecsSinceEpoch(), ago(1000 - 70).toMSecsSinceEpoch());
    // A limit of 0 returns no rows.
    EXPECT_EQ(s.fetch(0).size(), 0);
}

// A large read: the rows it makes room for beyond a page, and app names and bundle ids that repeat
// from row to row (read once per value, up to a bound) beside ones that do not.
TEST_F(StoreTest, ALargeFetchReadsEveryRowWithItsOwnTexts)
{
    bc::CofraStore& s = open();
    constexpr int kRows = 6000;
    QList<bc::CapturedNotification> records;
    for (int i = 0; i < kRows; ++i) {
        // Three repeating apps, one of them without a name; every third row an app of its own.
        const QString bundle = i % 3 == 2 ? QString("com.single.%1").arg(i) : QString("com.app%1").arg(i % 3);
        auto n = notification().bundle(bundle).title(QString("t%1").arg(i)).body(QString("b%1").arg(i))
                     .at(ago(kRows - i)).noteId(i + 1).build();
        // Rows with i % 3 == 0 share one non-ASCII name and rows with i % 3 == 1 have a null name.
        // Rows with i % 3 == 2 get their own bundle and name; for example i = 5 is com.single.5
        // named 'Single 5'.
        n.appName = i % 3 == 1 ? QString()
                               : (i % 3 == 0 ? QStringLiteral("Ünïcode app") : QString("Single %1").arg(i));
        records.append(n);
    }
    // The whole list goes in with one call, which must report success.
    ASSERT_TRUE(s.insertSystemBatch(records));
    // Limits one below, equal to and far above the row count; the result size is the smaller of
    // the limit and 6000.
    for (const int limit : { kRows - 1, kRows, std::numeric_limits<int>::max() }) {
        const auto rows = s.fetch(limit);
        ASSERT_EQ(rows.size(), std::min(limit, kRows)) << limit;
        for (int k = 0; k < rows.size(); ++k) {
            // ago(kRows - i) makes higher i newer, so row k of the result is record kRows - 1 - k.
            const int i = kRows - 1 - k; // newest first
            ASSERT_EQ(rows[k].title, QString("t%1").arg(i)) << limit;
            EXPECT_EQ(rows[k].body, QString("b%1").arg(i));
            EXPECT_EQ(rows[k].appBundleId, records[i].appBundleId);
            EXPECT_EQ(rows[k].appName, records[i].appName);
        }
    }
}

// Rows read back are shown exactly as the same moments in local time would be: list times, day
// groups and export columns, in zones on both sides of UTC and across daylight saving. The times
// are stored as another program would, to the tenth of a millisecond.
TEST_F(StoreTest, RowsReadBackShowTheirLocalTimes)
{
    // TZ is saved together with whether it was set at all, so the test can restore exactly what it
    // found.
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    // The first three times bracket the 2024 European daylight-saving changes at 01:00 UTC on 31
    // March and 27 October. The fractions land a few tenths of a millisecond either side of whole
    // seconds, and 0.0 is the zero of the time2001 scale.
    const double times[] = {
        bc::time2001::fromDateTime(QDateTime(QDate(2024, 3, 31), QTime(0, 59, 59, 999), QTimeZone::utc())) + 0.0006,
        bc::time2001::fromDateTime(QDateTime(QDate(2024, 10, 27), QTime(0, 30), QTimeZone::utc())),
        bc::time2001::fromDateTime(QDateTime(QDate(2024, 10, 27), QTime(1, 30), QTimeZone::utc())),
        bc::time2001::fromDateTime(QDateTime(QDate(2024, 6, 1), QTime(9, 59, 59), QTimeZone::utc())) + 0.9996,
        bc::time2001::fromDateTime(QDateTime(QDate(2024, 6, 1), QTime(10, 0), QTimeZone::utc())) - 0.0004,
        -0.0004, 0.0,
    };
    // The empty name keeps the current zone; Kiritimati and Pago Pago lie far ahead of and far
    // behind UTC.
    for (const char* zone : { "", "Europe/Berlin", "Pacific/Kiritimati", "Pacific/Pago_Pago" }) {
        if (*zone)
            qputenv("TZ", zone);
        // tzset makes the C library reread TZ, so local-time conversions follow the new zone.
        tzset();
        bc::CofraStore& s = open();
        s.deleteAll();
        Raw raw(path);
        for (double t : times) {
            // Each time is written with four decimals as both title and timestamp, so every row
            // carries its own expected time in its title.
            const std::string text = QByteArray::number(t, 'f', 4).toStdString();
            raw.exec(("INSERT INTO notifications (title, timestamp) VALUES ('" + text + "', " + text + ")").c_str());
        }
        const auto rows = s.fetch(100);
        ASSERT_EQ(rows.size(), qsizetype(std::size(times))) << zone;
        bc::ExportDates fetched;
        bc::ExportDates local;
        for (const auto& row : rows) {
            // The expectation converts the title text through time2001, the path the stored value
            // is expected to take.
            const QDateTime expected = bc::time2001::toDateTime(row.title.toDouble());
            const QString what = QString::fromLatin1(zone) + u' ' + row.title;
            EXPECT_EQ(row.timestamp, expected) << what.toStdString();
            EXPECT_EQ(row.timestamp.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch()) << what.toStdString();
            EXPECT_EQ(bc::DateFormats::dateTime(row.timestamp), bc::DateFormats::dateTime(expected)) << what.toStdString();
            EXPECT_EQ(bc::DateFormats::time(row.timestamp), bc::DateFormats::time(expected)) << what.toStdString();
            EXPECT_EQ(bc::DateFormats::dayKey(row.timestamp), bc::DateFormats::dayKey(expected)) << what.toStdString();
            EXPECT_EQ(fetched.dayKey(row.timestamp), local.dayKey(expected)) << what.toStdString();
            EXPECT_EQ(fetched.timeOfDay(row.timestamp), local.timeOfDay(expected)) << what.toStdString();
        }
    }
    // TZ is restored, or unset if it was unset, and tzset runs again so later tests see the
    // original zone.
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    tzset();
}

// Every row keeps its own id across reads, also rows whose ids differ above 32 bits.
TEST_F(StoreTest, RowIdsAreStableAndDistinct)
{
    bc::CofraStore& s = open();
    Raw raw(path);
    // 4294967297 is 2^32 + 1 and 1099511627777 is 2^40 + 1, both sharing low bits with row 1,
    // while the last id is the largest 64-bit value.
    raw.exec("INSERT INTO notifications (id, title, timestamp) VALUES (1, 'a', 1), (2, 'b', 2), "
             "(4294967297, 'c', 3), (1099511627777, 'd', 4), (9223372036854775807, 'e', 5)");
    const auto first = s.fetch(10);
    const auto again = s.fetch(10);
    ASSERT_EQ(first.size(), 5);
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].id, again[i].id) << first[i].dbId;
        EXPECT_FALSE(first[i].id.isNull()) << first[i].dbId;
        ids.insert(first[i].id);
    }
    // Five distinct QUuids show that no two rows collide, even those whose ids agree in their low
    // 32 bits.
    EXPECT_EQ(ids.size(), 5);
}

TEST_F(StoreTest, NullColumnsReadAsEmpty)
{
    bc::CofraStore& s = open();
    Raw raw(path);
    // Every column except the row id is NULL, a row the store's own insert calls would not write.
    raw.exec("INSERT INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp) VALUES (NULL, NULL, NULL, NULL, NULL, NULL)");
    const auto rows = s.fetch(1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].appBundleId.isEmpty() && rows[0].title.isEmpty() && rows[0].body.isEmpty());
    // A NULL note id reads as 0, and a NULL timestamp as the fixed moment of 978307200000 ms after
    // the Unix epoch rather than an invalid date.
    EXPECT_EQ(rows[0].noteId, 0);
    EXPECT_EQ(rows[0].timestamp.toMSecsSinceEpoch(), 978307200000LL);
}

TEST_F(StoreTest, TogglePinFlipsOneRow)
{
    bc::CofraStore& s = open();
    s.insert(notification().bundle("com.a").title("one").body("b").at(ago(10)));
    s.insert(notification().bundle("com.a").title("two").body("b").at(kNow));
    // fetch lists newest first, so last() is the older 'one', which also has the lower row id.
    const qint64 id = s.fetch(10).last().dbId; // "one", the older row
    Raw raw(path);
    s.togglePin(id);
    EXPECT_EQ(raw.column("SELECT pinned FROM notifications ORDER BY id"), (QStringList { "1", "0" }));
    s.togglePin(id);
    EXPECT_EQ(raw.column("SELECT pinned FROM notifications ORDER BY id"), (QStringList { "0", "0" }));
    // With both rows set to 2, toggling the target writes 1, while the other row keeps its 2.
    raw.exec("UPDATE notifications SET pinned = 2");
    s.togglePin(id);
    EXPECT_EQ(raw.column("SELECT pinned FROM notifications ORDER BY id"), (QStringList { "1", "2" }));
    // An id that names no row, or a negative one, changes nothing.
    s.togglePin(99999);
    s.togglePin(-1);
    EXPECT_EQ(raw.column("SELECT pinned FROM notifications ORDER BY id"), (QStringList { "1", "2" }));
}

TEST_F(StoreTest, DeleteByIdAndByExactAppName)
{
    bc::CofraStore& s = open();
    s.insertSystem(notification().bundle("com.apple.mail").title("1").body("b").at(kNow).noteId(1));
    s.insertSystem(notification().bundle("com.other").title("2").body("b").at(kNow).noteId(2));
    s.insertSystem(notification().bundle("com.lower").title("3").body("b").at(kNow).noteId(3));
    Raw raw(path);
    // Two rows named 'Mail' and one named 'mail' test that app names match case-sensitively.
    raw.exec("UPDATE notifications SET app_name = 'Mail' WHERE system_note_id IN (1, 2)");
    raw.exec("UPDATE notifications SET app_name = 'mail' WHERE system_note_id = 3");
    s.togglePin(s.fetch(10).first().dbId); // pinned rows are deleted too
    EXPECT_EQ(s.countApp("Mail"), 2);
    s.deleteApp("Mail");
    // Both 'Mail' rows are gone, the pinned one too, and only the lower-case row is left.
    EXPECT_EQ(raw.column("SELECT app_name FROM notifications"), QStringList { "mail" });

    const qint64 id = s.fetch(1).first().dbId;
    // id + 1 names no row, so the count stays at 1.
    s.deleteById(id + 1);
    EXPECT_EQ(s.count(), 1);
    s.deleteById(id);
    EXPECT_EQ(s.count(), 0);
}

// Row ids are 64-bit: an id above 2^31 pins and deletes its own row, never the row whose id its
// lower 32 bits make (2^32 + 1 would be row 1).
TEST_F(StoreTest, PinAndDeleteReachRowsWithIdsAbove32Bits)
{
    bc::CofraStore& s = open();
    s.insert(notification().bundle("com.a").title("first").body("b").at(ago(20)));
    Raw raw(path);
    raw.exec("INSERT INTO notifications (id, bundle_id, title, body, timestamp) VALUES (4294967297, 'com.a', 'far', 'b', 0)");
    raw.exec("INSERT INTO notifications (id, bundle_id, title, body, timestamp) VALUES (9223372036854775807, 'com.a', 'last', 'b', 1)");
    ASSERT_EQ(raw.column("SELECT id FROM notifications ORDER BY id"),
        (QStringList { "1", "4294967297", "9223372036854775807" }));

    s.togglePin(4294967297LL);
    s.togglePin(std::numeric_limits<qint64>::max());
    EXPECT_EQ(raw.column("SELECT title || '=' || pinned FROM notifications ORDER BY id"),
        (QStringList { "first=0", "far=1", "last=1" }));
    // Among the two pinned rows, 'last' has the later timestamp, so it comes first and its dbId
    // carries the full 64-bit value.
    EXPECT_EQ(s.fetch(10).first().dbId, std::numeric_limits<qint64>::max());

    s.deleteById(4294967297LL);
    EXPECT_EQ(raw.column("SELECT title FROM notifications ORDER BY id"), (QStringList { "first", "last" }));
    s.deleteById(std::numeric_limits<qint64>::max());
    EXPECT_EQ(raw.column("SELECT title FROM notifications ORDER BY id"), QStringList { "first" });
}

TEST_F(StoreTest, DeleteUnnamedAppTakesOnlyThatBundleIdsNamelessRows)
{
    bc::CofraStore& s = open();
    Raw raw(path);
    raw.exec("INSERT INTO notifications (system_note_id, bundle_id, app_name, title) VALUES"
             " (1, 'com.nameless', '', 'a'), (2, 'com.nameless', NULL, 'b'), (3, 'com.nameless', 'Named', 'c'),"
             " (4, 'com.other', '', 'd'), (5, 'com.other', NULL, 'e'), (6, '', '', 'f')");
    // Only rows of that bundle id whose name is empty or NULL go; 'Named' stays, as do the
    // nameless rows of com.other.
    s.deleteUnnamedApp("com.nameless");
    EXPECT_EQ(raw.column("SELECT title FROM notifications ORDER BY id"), (QStringList { "c", "d", "e", "f" }));
    // An empty bundle id is matched like any other value and removes only row f.
    s.deleteUnnamedApp("");
    EXPECT_EQ(raw.column("SELECT title FROM notifications ORDER BY id"), (QStringList { "c", "d", "e" }));
    // An unknown bundle id deletes nothing.
    s.deleteUnnamedApp("com.absent");
    EXPECT_EQ(s.count(), 3);
}

// The day is local midnight to the next local midnight, also when the clocks change that day.
TEST_F(StoreTest, DeleteDayUsesLocalMidnightsAcrossDaylightSaving)
{
    // The zone is set to Berlin for the scope of the test, so local midnights are Berlin's.
    bctest::ScopedTimeZone tz("Europe/Berlin");
    const QTimeZone berlin("Europe/Berlin");
    bc::CofraStore& s = open();
    const auto local = [&](int m, int d, int h, int min, int sec) {
        return QDateTime(QDate(2024, m, d), QTime(h, min, sec), berlin);
    };
    struct Row { QDateTime at; bool inSpringDay; bool inAutumnDay; };
    // The 30 March and 28 October rows are the neighbours just outside each day; every other row
    // belongs to the day its flag names.
    const Row rows[] = {
        { local(3, 30, 23, 59, 59), false, false },
        { local(3, 31, 0, 0, 0), true, false },
        { local(3, 31, 23, 59, 59), true, false },
        { local(4, 1, 0, 0, 0), false, false },
        { local(4, 1, 0, 30, 0), false, false },   // inside a fixed 24 h span of the 23 h day
        { local(10, 27, 0, 0, 0), false, true },
        { local(10, 27, 23, 30, 0), false, true }, // outside a fixed 24 h span of the 25 h day
        { local(10, 28, 0, 0, 0), false, false },
    };
    qint64 noteId = 1;
    for (const Row& r : rows)
        ASSERT_TRUE(s.insertSystem(notification().bundle("com.a").title(r.at.toString(Qt::ISODate)).body("b").at(r.at).noteId(noteId++)));

    // fetch returns newest first; prepending reverses that to oldest first, the order of rows.
    const auto remaining = [&] {
        QStringList out;
        for (const auto& n : s.fetch(100))
            out.prepend(n.title);
        return out;
    };
    // Takes a pointer to one Row flag and lists, in insert order, the titles of the rows it does
    // not mark.
    const auto expectAfter = [&](bool Row::*gone) {
        QStringList expected;
        for (const Row& r : rows)
            if (!(r.*gone))
                expected << r.at.toString(Qt::ISODate);
        return expected;
    };

    EXPECT_EQ(s.countDay("2024-03-31"), 2);
    s.deleteDay("2024-03-31");
    QStringList afterSpring = expectAfter(&Row::inSpringDay);
    EXPECT_EQ(remaining(), afterSpring);

    EXPECT_EQ(s.countDay("2024-10-27"), 2);
    s.deleteDay("2024-10-27");
    // After both deletes, only rows in neither day remain.
    QStringList afterAutumn;
    for (const Row& r : rows)
        if (!r.inSpringDay && !r.inAutumnDay)
            afterAutumn << r.at.toString(Qt::ISODate);
    EXPECT_EQ(remaining(), afterAutumn);

    // A malformed or impossible date (empty text, no zero padding, another format, 30 February)
    // counts 0 and deletes nothing.
    for (const char* bad : { "", "2024-3-30", "30.03.2024", "2024-02-30" }) {
        EXPECT_EQ(s.countDay(bad), 0);
        s.deleteDay(bad);
    }
    EXPECT_EQ(remaining(), afterAutumn);
}

TEST_F(StoreTest, DeleteOlderThanIncludesPinnedAndNeverWraps)
{
    bc::CofraStore& s = open();
    // 'old pinned' is 31 days back, 'old' one second past 30 days, and 'edge' exactly 30 days, so
    // the 30-day delete below shows the cut-off is strict.
    s.insertSystem(notification().bundle("com.a").title("old pinned").body("b").at(ago(31 * 86400.0)).noteId(1));
    s.insertSystem(notification().bundle("com.a").title("old").body("b").at(ago(30 * 86400.0 + 1)).noteId(2));
    s.insertSystem(notification().bundle("com.a").title("edge").body("b").at(ago(30 * 86400.0)).noteId(3));
    s.insertSystem(notification().bundle("com.a").title("recent").body("b").at(ago(60)).noteId(4));
    s.insertSystem(notification().bundle("com.a").title("ancient").body("b").at(QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc())).noteId(5));
    for (const auto& n : s.fetch(10))
        if (n.title == "old pinned")
            s.togglePin(n.dbId);

    // Ages whose cut-off would overflow a 64-bit product delete nothing recent.
    for (long long days : { std::numeric_limits<long long>::max(), 106751991167301LL, 1LL << 62, 4294967296LL })
        EXPECT_EQ(s.deleteOlderThan(days), 0) << days;
    EXPECT_EQ(s.count(), 5);

    // Three rows go: old pinned, old and ancient, so a pin gives no protection.
    EXPECT_EQ(s.deleteOlderThan(30), 3);
    QStringList left;
    for (const auto& n : s.fetch(10))
        left << n.title;
    // Newest first: recent, then edge, which sits exactly on the cut-off.
    EXPECT_EQ(left, (QStringList { "recent", "edge" }));
}

TEST_F(StoreTest, IdsAreNeverReusedAfterDeleteAll)
{
    bc::CofraStore& s = open();
    for (int i = 0; i < 3; ++i)
        s.insert(notification().bundle("com.a").title(QString::number(i)).body("b").at(kNow));
    const qint64 highest = s.fetch(1).first().dbId;
    // deleteAll removes the rows, but the next insert must still get an id above the old highest,
    // so an id held from before never names the new row.
    s.deleteAll();
    EXPECT_EQ(s.count(), 0);
    ASSERT_TRUE(s.insert(notification().bundle("com.a").title("0").body("b").at(kNow)));
    EXPECT_GT(s.fetch(1).first().dbId, highest);
}

TEST_F(StoreTest, DistinctAppsPairsOrderedByNameIgnoringCase)
{
    bc::CofraStore& s = open();
    Raw raw(path);
    raw.exec("INSERT INTO notifications (bundle_id, app_name, title, timestamp) VALUES"
             " ('com.z', 'zeta', 't', 1), ('com.a', 'Alpha', 't', 2), ('com.a', 'Alpha', 't', 3),"
             " ('com.a', 'alpha two', 't', 4), ('com.b', 'beta', 't', 5), ('', 'Empty', 't', 6),"
             " (NULL, 'Null', 't', 7), ('com.n', NULL, 't', 8)");
    // Pairs are distinct (bundle id, name) values ordered by name ignoring case. The NULL name
    // reads as empty and sorts first, and the rows with an empty or NULL bundle id are left out.
    const QList<bc::AppEntry> expected {
        { "com.n", "" }, { "com.a", "Alpha" }, { "com.a", "alpha two" }, { "com.b", "beta" }, { "com.z", "zeta" } };
    EXPECT_EQ(s.distinctApps(), expected);
}

// The page fetch walks an index instead of sorting the archive; the duplicate test reads a time
// range instead of every row; the app list reads an index instead of the table.
TEST_F(StoreTest, FetchDuplicateTestAndAppListUseIndexes)
{
    open();
    Raw raw(path);
    const auto planText = [&](const char* sql) { return raw.plan(sql); };
    // A 'TEMP B-TREE' in the plan would mean a separate sort step; without it, and with 'USING
    // INDEX', rows come out in index order.
    const QString fetchPlan = planText(bc::CofraStore::fetchStatement());
    EXPECT_FALSE(fetchPlan.contains("TEMP B-TREE")) << fetchPlan.toStdString();
    EXPECT_TRUE(fetchPlan.contains("USING INDEX")) << fetchPlan.toStdString();
    const QString dupPlan = planText(bc::CofraStore::duplicateStatement());
    // The duplicate lookup must bound idx_timestamp on both sides, matching the open window the
    // insert tests check.
    EXPECT_TRUE(dupPlan.contains("idx_timestamp (timestamp>? AND timestamp<?)")) << dupPlan.toStdString();
    const QString appsPlan = planText(bc::CofraStore::distinctAppsStatement());
    // A covering index answers the app list without reading table rows.
    EXPECT_TRUE(appsPlan.contains("COVERING INDEX idx_app_name")) << appsPlan.toStdString();
}

// Operations from several threads never interleave their statements.
TEST_F(StoreTest, OperationsFromSeveralThreadsAreSerialised)
{
    bc::CofraStore& s = open();
    std::vector<std::thread> threads;
    std::atomic<int> stored { 0 };
    // Four threads each run 50 rounds of live insert, system insert, fetch and stats on the one
    // store.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Same text from every thread at the same moment: exactly one live insert may win.
                stored += s.insert(notification().bundle("com.race").title(QString("same %1").arg(i)).body("b").at(kNow));
                // Note ids t * 1000 + i + 1 differ across threads (thread 1 starts at 1001), so
                // all 200 system rows are stored.
                s.insertSystem(notification().bundle("com.sys").title("t").body("b").at(ago(i)).noteId(t * 1000 + i + 1));
                s.fetch(20);
                s.stats();
            }
        });
    for (auto& th : threads)
        th.join();
    // Each title is shared by four threads at the same moment, so exactly one live insert per i
    // wins: 50 live rows plus 200 system rows.
    EXPECT_EQ(stored.load(), 50);
    EXPECT_EQ(s.count(), 50 + 200);
}
