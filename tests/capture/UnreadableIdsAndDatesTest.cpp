// In a table whose id is not declared INTEGER PRIMARY KEY, ids and dates can hold any type. A row
// whose id is not an integer or whose delivery date is not a finite number is skipped with one
// warning per read: '12abc' does not read as 12 and take record 12's place, a text id does not read
// as 0, and a text or infinite date is neither archived as 2001-01-01 nor read at every poll.

#include "CaptureFixture.h"

#include <QSignalSpy>
#include <QVariant>
#include <limits>

using namespace bctest;
using bc::NotificationListener;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A value as it is bound: integer, real, text, blob, or NULL (an invalid QVariant).
void bindValue(sqlite3_stmt* st, int index, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        sqlite3_bind_int64(st, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(st, index, value.toDouble());
        break;
    case QMetaType::QString:
        sqlite3_bind_text(st, index, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(st, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_bind_null(st, index);
    }
}

// Creates the database file with one table as given, before a builder adds the rest.
void createTable(const QString& path, const char* sql)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                  nullptr),
        SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close_v2(db);
}

void insert(sqlite3* db, const char* sql, const QList<QVariant>& values)
{
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    for (int i = 0; i < values.size(); ++i)
        bindValue(st, i + 1, values[i]);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
}

struct Row {
    QVariant id;
    QVariant date;
    const char* title;
};

} // namespace

class UnreadableIdsAndDatesTest : public CaptureTest {
protected:
    QStringList skippedLines() const { return logMessages().filter(QStringLiteral("Skipped ")); }

    QStringList archivedTitles()
    {
        QStringList titles;
        for (const auto& n : store->fetch(100))
            titles.append(QStringLiteral("%1 %2").arg(n.noteId).arg(n.title));
        titles.sort();
        return titles;
    }
};

TEST_F(UnreadableIdsAndDatesTest, SystemRecordsWithoutAnIntegerIdOrAFiniteDateAreSkipped)
{
    createTable(usernotedPathInHome(),
        "CREATE TABLE record (rec_id INTEGER, app_id INTEGER, uuid BLOB, data BLOB, request_date REAL,"
        " request_last_date REAL, delivered_date REAL, presented BOOLEAN, style INTEGER, snooze_fire_date REAL);");
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    const QList<Row> rows {
        { QStringLiteral("12abc"), secondsAgo(100), "Impostor of twelve" },
        { qint64(12), secondsAgo(90), "Twelve" },
        { QStringLiteral("abc"), secondsAgo(85), "Text id" },
        { QVariant(), secondsAgo(80), "No id" },
        { QByteArray("\x0c"), secondsAgo(75), "Blob id" },
        { 12.5, secondsAgo(72), "Fractional id" },
        { qint64(13), QStringLiteral("yesterday"), "Text date" },
        { qint64(14), kInfinity, "Infinite date" },
        { qint64(15), QVariant(), "No date" },
        { qint64(16), QByteArray("\x00", 1), "Blob date" },
        { qint64(17), -kInfinity, "Minus infinite date" },
        { qint64(18), secondsAgo(60), "Eighteen" },
    };
    for (const Row& row : rows)
        insert(db.handle(), "INSERT INTO record (rec_id, app_id, data, delivered_date) VALUES (?, 1, ?, ?)",
            { row.id, UsernotedBlob::request(QString::fromUtf8(row.title), "x"), row.date });

    auto listener = makeListener();
    runCatchUp(*listener);
    EXPECT_EQ(archivedTitles(), (QStringList { "12 Twelve", "18 Eighteen" }));
    EXPECT_EQ(skippedLines(), QStringList { QStringLiteral(
        "Skipped 10 record(s) whose id is not an integer or whose date is not a finite number") });
    EXPECT_EQ(listener->lastSeenRecId(), 18);
    EXPECT_EQ(listener->lastSeenTimestamp(), secondsAgo(60));

    // Read again neither by a poll nor at the next launch.
    QSignalSpy published(listener.get(), &NotificationListener::notificationsChanged);
    poll(*listener);
    EXPECT_EQ(published.count(), 0);
    listener.reset();
    store = makeStore();
    listener = makeListener();
    runCatchUp(*listener);
    poll(*listener);
    EXPECT_EQ(skippedLines().size(), 1);
    EXPECT_EQ(archivedTitles(), (QStringList { "12 Twelve", "18 Eighteen" }));

    // A record delivered later is read as usual.
    insert(db.handle(), "INSERT INTO record (rec_id, app_id, data, delivered_date) VALUES (?, 1, ?, ?)",
        { qint64(19), UsernotedBlob::request("Nineteen", "x"), secondsAgo(1) });
    poll(*listener);
    EXPECT_EQ(archivedTitles(), (QStringList { "12 Twelve", "18 Eighteen", "19 Nineteen" }));
    EXPECT_EQ(skippedLines().size(), 1);
}

TEST_F(UnreadableIdsAndDatesTest, LegacyNotesWithoutAnIntegerIdAreSkipped)
{
    const QString path = legacyFolderInHome() + "/db.db";
    createTable(path,
        "CREATE TABLE notifications (note_id INTEGER, app_id INTEGER, uuid BLOB, encoded_data BLOB, presented BOOL,"
        " date_presented REAL);");
    LegacyDbBuilder legacy(path);
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto add = [&](const QVariant& id, const char* title) {
        insert(db, "INSERT INTO notifications (note_id, app_id, encoded_data) VALUES (?, 1, ?)",
            { id, LegacyBlob::notification(QString::fromUtf8(title), std::nullopt, secondsAgo(50)) });
    };
    add(QStringLiteral("5abc"), "Impostor of five");
    add(qint64(5), "Five");
    add(QStringLiteral("x"), "Text id");
    add(QVariant(), "No id");
    add(5.5, "Fractional id");
    add(qint64(6), "Six");

    auto listener = makeListener();
    runCatchUp(*listener);
    EXPECT_EQ(archivedTitles(), (QStringList { "5 Five", "6 Six" }));
    EXPECT_EQ(skippedLines(), QStringList { QStringLiteral("Skipped 4 legacy notification(s) whose note id is not an integer") });
    EXPECT_EQ(listener->lastSeenNoteId(), 6);

    // A poll reads nothing again and says nothing again; a new note comes as usual.
    QSignalSpy published(listener.get(), &NotificationListener::notificationsChanged);
    listener->pollLegacy();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(published.count(), 0);
    add(qint64(7), "Seven");
    listener->pollLegacy();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(archivedTitles(), (QStringList { "5 Five", "6 Six", "7 Seven" }));
    EXPECT_EQ(skippedLines().size(), 1);
    sqlite3_close_v2(db);
}
