/*
 * Tests the maintenance side of CofraStore: the purge of old one-time-code notifications by
 * keyword or by a run of four digits, the stats snapshot and its locale-independent size text,
 * integrity checks on a damaged file, checkpointing, and the stored id cursors and seen-id list.
 * Each test opens the store through the fixture's open(). Most then write rows or settings
 * directly through Raw or the fixture's defaults object and read the result back through the
 * store's API. The keyword test also inspects the SQL text from oneTimeCodeStatement, so the
 * matching rules are checked both by behaviour and by the shape of the statement.
 */
#include "StoreTestUtil.h"

#include <QJsonArray>
#include <QLocale>
#include <limits>

using namespace storetest;

TEST_F(StoreTest, OneTimeCodePurge)
{
    // Each case is one notification: its texts, its age in minutes at insert, whether the test
    // pins it, and whether a purge with a one-hour cut-off must delete it.
    struct Case {
        const char* title;
        const char* body;
        double ageMinutes;
        bool pinned;
        bool deleted;
    };
    // Ages straddle the 60-minute cut-off of deleteOneTimeCodes(1): 59 minutes survives even with
    // six digits, and 61 is eligible. 'Room 123' stays with three digits while '2024' goes, and
    // the full-width '１２３４' stays, so full-width digits do not make a run.
    const Case cases[] = {
        { "Sign-in code 123456", "", 59, false, false },             // too young, whatever the text
        { "Calendar", "Meeting moved to 2024", 61, false, true },     // a four-digit year counts
        { "Your Verification Code", "is ready", 61, false, true },    // ASCII letters are lower-cased
        { "Room 123", "see you", 61, false, false },                  // three digits are not enough
        { "Hello", "world", 600, false, false },
        { "abc12345def", "", 61, false, true },                       // digits inside words count
        { "Alert", "Your OTP is ready", 61, true, true },              // pinned rows are not spared
        { "Hotpot", "recipe", 61, false, true },                      // a keyword inside a word counts
        { "Bestätigungscode", "", 61, false, true },
        { "BESTÄTIGUNGSCODE", "", 61, false, false },                 // the engine lower-cases ASCII only
        { "", "code de vérification: x", 61, false, true },
        { "", "Codice monouso", 61, false, true },
        { "Two-Factor", "", 61, false, true },
        { "１２３４", "full-width digits", 61, false, false },
    };
    bc::CofraStore& s = open();
    // Note ids start at 1, so a fetched row's noteId minus one indexes back into cases.
    qint64 id = 1;
    for (const Case& c : cases)
        ASSERT_TRUE(s.insertSystem(notification().bundle("com.a").title(QString::fromUtf8(c.title)).body(QString::fromUtf8(c.body)).at(ago(c.ageMinutes * 60)).noteId(id++)));
    // Pins are set after insert through togglePin, finding each case's row by its note id.
    for (const auto& n : s.fetch(100))
        if (cases[n.noteId - 1].pinned)
            s.togglePin(n.dbId);

    // A zero or negative hour count purges nothing and returns 0; the count check below confirms
    // no row was removed.
    EXPECT_EQ(s.deleteOneTimeCodes(0), 0);
    EXPECT_EQ(s.deleteOneTimeCodes(-5), 0);
    EXPECT_EQ(s.count(), static_cast<int>(std::size(cases)));

    // The expected count sums the bool flags of the cases marked deleted.
    int expectedDeleted = 0;
    for (const Case& c : cases)
        expectedDeleted += c.deleted;
    EXPECT_EQ(s.deleteOneTimeCodes(1), expectedDeleted);
    // Survivors are collected by note id, so a mismatch reports that case's title and body.
    QSet<qint64> left;
    for (const auto& n : s.fetch(100))
        left.insert(n.noteId);
    for (qint64 i = 1; i <= static_cast<qint64>(std::size(cases)); ++i)
        EXPECT_EQ(left.contains(i), !cases[i - 1].deleted) << cases[i - 1].title << " / " << cases[i - 1].body;
}

// Every keyword, in the title and in the body, in lower case and with its ASCII letters in upper
// case. Each text holds no other keyword and no run of four digits.
TEST_F(StoreTest, OneTimeCodeKeywords)
{
    // 17 keywords, each in two spellings and two fields, give 68 rows that must all be deleted.
    const char* keywords[] = { "otp", "2fa", "two-factor", "two factor", "verification code", "verify",
        "your code", "codice", "codice monouso", "bestätigungscode", "einmalpasswort", "code de vérification",
        "code de verification", "passcode", "authenticate", "one-time", "einmalig" };
    // Texts close to a keyword that are none.
    const char* nearMisses[] = { "2 fa", "two-fa", "verificationcode", "verifi", "yourcode", "codic",
        "bestatigungscode", "einmal passwort", "pass code", "authentic", "one time", "onetime", "o t p" };
    bc::CofraStore& s = open();
    qint64 id = 1;
    QHash<qint64, QString> expectedGone;
    for (const char* k : keywords) {
        const QString word = QString::fromUtf8(k);
        QString upper = word;
        // Only code points below 128 are upper-cased, so 'bestätigungscode' becomes
        // 'BESTäTIGUNGSCODE' and still matches once the engine lower-cases its ASCII letters.
        for (QChar& c : upper)
            if (c.unicode() < 128)
                c = c.toUpper();
        for (const QString& text : { word, upper }) {
            expectedGone.insert(id, text + " (title)");
            // The keyword is wrapped in other words ('Re: … inside', 'Here is ….') so a match
            // anywhere in the text must count; 7200 seconds is two hours, past the one-hour
            // cut-off.
            ASSERT_TRUE(s.insertSystem(notification().bundle("com.a").title("Re: " + text + " inside").at(ago(7200)).noteId(id++)));
            expectedGone.insert(id, text + " (body)");
            ASSERT_TRUE(s.insertSystem(notification().bundle("com.a").title("Hello").body("Here is " + text + ".").at(ago(7200)).noteId(id++)));
        }
    }
    QHash<qint64, QString> expectedKept;
    for (const char* miss : nearMisses) {
        expectedKept.insert(id, QString::fromUtf8(miss));
        // Each near miss fills both the title and the body of one row, so a false match in either
        // field would delete it.
        ASSERT_TRUE(s.insertSystem(notification().bundle("com.a").title(QString::fromUtf8(miss)).body(QString::fromUtf8(miss)).at(ago(7200)).noteId(id++)));
    }
    // The return value is the number of rows removed; a single deleted near miss would push it
    // above the keyword row count.
    EXPECT_EQ(s.deleteOneTimeCodes(1), expectedGone.size());
    QSet<qint64> left;
    for (const auto& n : s.fetch(1000))
        left.insert(n.noteId);
    for (auto it = expectedGone.cbegin(); it != expectedGone.cend(); ++it)
        EXPECT_FALSE(left.contains(it.key())) << it.value().toStdString();
    for (auto it = expectedKept.cbegin(); it != expectedKept.cend(); ++it)
        EXPECT_TRUE(left.contains(it.key())) << it.value().toStdString();
    // "codice monouso" also holds "codice": the statement must name it all the same.
    const QString statement = QString::fromUtf8(bc::CofraStore::oneTimeCodeStatement());
    for (const char* k : keywords) {
        const QString word = QString::fromUtf8(k);
        EXPECT_TRUE(statement.contains("LOWER(title) LIKE '%" + word + "%'")) << k;
        // The body clause has two spaces before LIKE, matching the statement's aligned layout
        // character for character.
        EXPECT_TRUE(statement.contains("LOWER(body)  LIKE '%" + word + "%'")) << k;
    }
    // Exactly one title clause and one body clause per keyword: 17 keywords give 34 LIKEs, so no
    // clause is missing or repeated.
    EXPECT_EQ(statement.count(" LIKE "), 2 * static_cast<int>(std::size(keywords)));
}

TEST_F(StoreTest, OneTimeCodePurgeWithHugeAgesDeletesNothingRecent)
{
    bc::CofraStore& s = open();
    // The row is two hours old and holds a four-digit run, so a one-hour cut-off would delete it.
    s.insertSystem(notification().bundle("com.a").title("code 1234").at(ago(7200)).noteId(1));
    // Hour counts this large would overflow when turned into a cut-off; the store must delete
    // nothing instead of wrapping to a cut-off in the future.
    for (long long hours : { std::numeric_limits<long long>::max(), 2562047788015216LL, 1LL << 62 })
        EXPECT_EQ(s.deleteOneTimeCodes(hours), 0) << hours;
    EXPECT_EQ(s.count(), 1);
}

TEST_F(StoreTest, StatsCountRowsPinsAppsAndRange)
{
    bc::CofraStore& s = open();
    // On an empty store every count is zero and both timestamps are unset, yet the file already
    // has a nonzero size.
    const bc::CofraStats empty = s.stats();
    EXPECT_EQ(empty.totalCount, 0);
    EXPECT_EQ(empty.pinnedCount, 0);
    EXPECT_EQ(empty.distinctAppsCount, 0);
    EXPECT_FALSE(empty.firstTimestamp || empty.lastTimestamp);
    EXPECT_GT(empty.fileSizeBytes, 0);

    Raw raw(path);
    // Rows go in through Raw, bypassing the store's insert rules, to cover NULL and empty bundle
    // ids, pins and fractional timestamps.
    raw.exec("INSERT INTO notifications (bundle_id, app_name, title, timestamp, pinned) VALUES"
             " ('com.a', 'A', 't', 1000.5, 1), ('com.a', 'A', 't', 2000, 0), ('', 'E', 't', 1500, 1),"
             " (NULL, 'N', 't', 3000.25, 0), ('com.b', 'B', 't', 1200, 0)");
    const bc::CofraStats st = s.stats();
    EXPECT_EQ(st.totalCount, 5);
    EXPECT_EQ(st.pinnedCount, 2);
    EXPECT_EQ(st.distinctAppsCount, 3); // NULL not counted, the empty identifier counts once
    ASSERT_TRUE(st.firstTimestamp && st.lastTimestamp);
    // First and last are the smallest and largest timestamps (1000.5 and 3000.25), not the
    // insertion order: the 1200 and 1500 rows lie between them.
    EXPECT_DOUBLE_EQ(bc::time2001::fromDateTime(*st.firstTimestamp), 1000.5);
    EXPECT_DOUBLE_EQ(bc::time2001::fromDateTime(*st.lastTimestamp), 3000.25);
    // fileSizeBytes must equal the main file's size on disk as QFileInfo reports it.
    EXPECT_EQ(st.fileSizeBytes, QFileInfo(path).size());
}

TEST(CofraStats, FormattedSizeIsLocaleIndependent)
{
    struct Case { qint64 bytes; const char* text; };
    // Below 1024 the text is a plain integer with B; KB keeps one decimal, and MB and GB keep two.
    // The unit switches only at exactly 1024 of the smaller one, so 1048575 shows as '1024.0 KB'.
    const Case cases[] = {
        { 0, "0 B" }, { 1023, "1023 B" }, { -5, "-5 B" }, { 1024, "1.0 KB" }, { 1536, "1.5 KB" },
        { 1048575, "1024.0 KB" }, { 1048576, "1.00 MB" }, { 1572864, "1.50 MB" },
        { 1073741823, "1024.00 MB" }, { 1073741824, "1.00 GB" }, { 5LL * 1073741824 + 536870912, "5.50 GB" },
    };
    const auto check = [&](const char* where) {
        for (const Case& c : cases) {
            bc::CofraStats st;
            st.fileSizeBytes = c.bytes;
            EXPECT_EQ(st.formattedSize(), QString::fromLatin1(c.text)) << c.bytes << " " << where;
        }
    };
    check("C locale");

    // QLocale::setDefault has no scope, so the previous default is saved here and restored by
    // hand.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German formats decimals with a comma, so any locale-aware formatting would give '1,5 KB'
    // instead of '1.5 KB'.
    bctest::ScopedCLocale german("de_DE.UTF-8");
    // This pass runs before ok() is checked, so the German QLocale default is tested even where
    // de_DE.UTF-8 is missing.
    check("German default QLocale");
    // The default is restored before the possible skip, so a skipped test still leaves the QLocale
    // default as it found it.
    QLocale::setDefault(previous);
    if (!german.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
    check("German C locale");
}

TEST_F(StoreTest, IntegrityCheckReportsDamage)
{
    {
        bc::CofraStore& s = open();
        // 2000 rows over 50 bundle ids, each with a 200-character body, spread the table and
        // idx_bundle over many pages, so the index root lies away from the first page.
        Raw(path).exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000)"
                       " INSERT INTO notifications (system_note_id, bundle_id, app_name, title, body, timestamp)"
                       " SELECT i, 'com.app' || (i % 50), 'App', 'title ' || i, printf('%.200c', 'x'), i FROM c");
        EXPECT_EQ(s.count(), 2000);
        EXPECT_EQ(s.integrityCheck(), "ok");
        store.reset(); // the last connection folds the log into the file
    }
    int page = 0, pageSize = 0;
    {
        Raw raw(path);
        // The root page number and the page size locate the index's bytes: pages count from 1, so
        // page N starts at (N - 1) * pageSize.
        page = static_cast<int>(raw.integer("SELECT rootpage FROM sqlite_master WHERE name = 'idx_bundle'"));
        pageSize = static_cast<int>(raw.integer("PRAGMA page_size"));
    }
    // Page 1 holds the database header; overwriting it would break the file rather than one index.
    ASSERT_GT(page, 1);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
        // A whole page of one repeated byte replaces the index root, which the reopened store's
        // check must report.
        f.write(QByteArray(pageSize, '\xA5'));
    }
    const QString result = open().integrityCheck();
    EXPECT_NE(result, "ok");
    EXPECT_FALSE(result.isEmpty());
    EXPECT_NE(result, "Failed to prepare integrity_check");
}

TEST_F(StoreTest, CheckpointPutsRowsIntoMainFile)
{
    bc::CofraStore& s = open();
    for (int i = 0; i < 20; ++i)
        s.insert(notification().bundle("com.a").title(QString::number(i)).body("b").at(ago(i)));
    // checkpoint moves the log's pages into the main file; without it, recent rows could still sit
    // in the log, and the copy below would lack them.
    s.checkpoint();
    // A plain copy of the main file alone, as a backup takes it, holds every row.
    const QString copy = dir.filePath("backup.db");
    ASSERT_TRUE(QFile::copy(path, copy));
    Raw raw(copy);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM notifications"), 20);
}

// The id cursors have no fallback to the archive's highest note id: that column holds ids of both
// databases, and names no record of either. Without a stored cursor (0 or below counts as none)
// a read goes as without one; the archive keeps out what it holds and what the user deleted.
TEST_F(StoreTest, IdCursorsAreWhatIsStoredWithoutAFallback)
{
    bc::CofraStore& s = open();
    s.insertSystem(notification().bundle("com.a").title("a").at(kNow).noteId(812));
    s.insertSystem(notification().bundle("com.a").title("b").at(kNow).noteId(17));
    // With no cursor stored, both readers return the default IdCursor even though rows with note
    // ids 812 and 17 exist.
    EXPECT_EQ(s.usernotedRecCursor(), bc::IdCursor {});
    EXPECT_EQ(s.systemNoteCursor(), bc::IdCursor {});
    // An id of 0 or -3 counts as no cursor, and the stored 'key 0' is ignored along with it.
    defaults->setInteger("lastSeenUsernotedRecId", 0);
    defaults->setString("lastSeenUsernotedRecKey", "key 0");
    defaults->setInteger("lastSeenSystemNoteId", -3);
    EXPECT_EQ(s.usernotedRecCursor(), bc::IdCursor {});
    EXPECT_EQ(s.systemNoteCursor(), bc::IdCursor {});
    defaults->setInteger("lastSeenUsernotedRecId", 900);
    defaults->setInteger("lastSeenSystemNoteId", 40);
    defaults->setString("lastSeenSystemNoteKey", "key 40");
    // Once the id is positive, the cursor pairs it with whatever key is stored, here the 'key 0'
    // written before.
    EXPECT_EQ(s.usernotedRecCursor(), (bc::IdCursor { 900, "key 0" }));
    EXPECT_EQ(s.systemNoteCursor(), (bc::IdCursor { 40, "key 40" }));
}

TEST_F(StoreTest, CursorWritersOnlyMoveForward)
{
    bc::CofraStore& s = open();
    const double now = 5000.0;
    // The cursor argument only ever advances: 850 after 900 is dropped, while 901 replaces 900.
    s.saveUsernotedCursors({}, 0, { 900, "key 900" }, now);
    s.saveUsernotedCursors({}, 0, { 850, "key 850" }, now);
    EXPECT_EQ(s.usernotedRecCursor(), (bc::IdCursor { 900, "key 900" }));
    s.saveUsernotedCursors({}, 0, { 901, "key 901" }, now);
    EXPECT_EQ(s.usernotedRecCursor(), (bc::IdCursor { 901, "key 901" }));
    s.saveSystemNoteCursor({ 5, "key 5" });
    s.saveSystemNoteCursor({ 4, "key 4" });
    EXPECT_EQ(s.systemNoteCursor(), (bc::IdCursor { 5, "key 5" }));

    // An empty cursor leaves the stored 901 cursor in place, while the seen ids and their
    // timestamp are written on their own.
    s.saveUsernotedCursors({ 1, 2 }, 1000.5, {}, now);
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 1, 2 }));
    EXPECT_DOUBLE_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), 1000.5);
    s.saveUsernotedCursors({ 9 }, 999.0, {}, now); // older: nothing changes
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 1, 2 }));
    EXPECT_DOUBLE_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), 1000.5);
    s.saveUsernotedCursors({ 1, 2, 3 }, 1000.5, {}, now); // equal: the ids are written again
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 1, 2, 3 }));
    // A newer timestamp replaces the id set outright instead of merging, so only 4 remains.
    s.saveUsernotedCursors({ 4 }, 2000.0, {}, now);
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 4 }));
    EXPECT_DOUBLE_EQ(defaults->doubleValue("lastSeenUsernotedTimestamp"), 2000.0);
    // None of the id-set writes moved the record cursor.
    EXPECT_EQ(s.usernotedRecCursor(), (bc::IdCursor { 901, "key 901" }));
}

TEST_F(StoreTest, RecIdListOfAnotherTypeReadsAsEmptySet)
{
    bc::CofraStore& s = open();
    EXPECT_TRUE(s.lastSeenUsernotedRecIds().isEmpty());
    // Each value breaks the expected shape of an array of integers differently: string ids, a
    // mixed array, a fractional number, a string and a bare number. Every one reads as an empty
    // set, not as a partial result.
    const QJsonValue bad[] = { QJsonArray { QStringLiteral("12") }, QJsonArray { 1, QStringLiteral("2") },
        QJsonArray { 1, 2.5 }, QJsonValue(QStringLiteral("1,2")), QJsonValue(7) };
    for (const QJsonValue& v : bad) {
        defaults->setValue("lastSeenUsernotedRecIds", v);
        EXPECT_TRUE(s.lastSeenUsernotedRecIds().isEmpty());
    }
    // Duplicates collapse in the QSet, so [3, 3, 5] reads as {3, 5}.
    defaults->setValue("lastSeenUsernotedRecIds", QJsonArray { 3, 3, 5 });
    EXPECT_EQ(s.lastSeenUsernotedRecIds(), (QSet<qint64> { 3, 5 }));
}
