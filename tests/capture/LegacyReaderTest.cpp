#include "CaptureFixture.h"
#include "capture/ReadOnlyDatabase.h"
#include "capture/RecordKey.h"
#include "store/NoteTexts.h"

#include <QFile>

using namespace bctest;
using Ref = bctest::KeyedArchiveBuilder::Ref;

class LegacyReaderTest : public CaptureTest {
protected:
    QString folder = legacyFolderInHome();
    std::unique_ptr<LegacyDbBuilder> db;

    void SetUp() override
    {
        db = std::make_unique<LegacyDbBuilder>(folder + "/store.db");
        db->addApp(1, QStringLiteral("com.example.Mail"));
        db->addApp(2, std::nullopt);
        db->addApp(3, QStringLiteral("com.example.Old"));
    }
};

TEST_F(LegacyReaderTest, ConstructionPicksTheFirstDbFileAndLoadsTheAppTable)
{
    auto listener = makeListener();
    EXPECT_EQ(listener->legacyDbPath(), folder + "/store.db");
    EXPECT_EQ(listener->legacyAppNameCache(), (bc::LegacyReader::AppNames { { 1, "com.example.Mail" }, { 3, "com.example.Old" } }));
    // An app registered later is read from the database when one of its notes comes; an app
    // without a row stays unresolved.
    db->addApp(4, QStringLiteral("com.example.New"));
    db->addNotification(1, 4, LegacyBlob::notification(QStringLiteral("Hi"), std::nullopt, 10.0));
    db->addNotification(2, 5, LegacyBlob::notification(QStringLiteral("Who"), std::nullopt, 11.0));
    const auto read = listener->readLegacy(0);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].appBundleId, "com.example.New");
    EXPECT_EQ(read[1].appBundleId, "app_id_5");
    // The catch-up's reader loads its own table.
    EXPECT_EQ(bc::NotificationListener::readLegacyCatchUp(listener->legacyDbPath(), {}, clock.now()).value(0).appBundleId,
        "com.example.New");
}

TEST(LegacyPath, FolderListing)
{
    const QString folder = legacyFolderInHome();
    EXPECT_EQ(bc::LegacyReader::databasePath(folder), folder + "/");
    QDir().mkpath(folder);
    QFile(folder + "/store.DB").open(QIODevice::WriteOnly);
    QFile(folder + "/old.sqlite").open(QIODevice::WriteOnly);
    EXPECT_EQ(bc::LegacyReader::databasePath(folder), folder + "/");
    QFile(folder + "/a.db").open(QIODevice::WriteOnly);
    EXPECT_EQ(bc::LegacyReader::databasePath(folder), folder + "/a.db");
    EXPECT_TRUE(bc::LegacyReader::loadAppNames(folder + "/").isEmpty());
    EXPECT_TRUE(bc::LegacyReader::read(folder + "/", {}, nullptr, QDateTime::currentDateTime()).isEmpty());
}

TEST_F(LegacyReaderTest, DecodesRowsAfterTheCursor)
{
    db->addNotification(5, 1, LegacyBlob::notification(QStringLiteral("Lunch"), std::nullopt, 720000000.5));
    db->addNotification(6, 2, LegacyBlob::notification(QStringLiteral("Title"), QStringLiteral("Body"), std::nullopt));
    db->addNotification(7, 9, LegacyBlob::notification(std::nullopt, std::nullopt, 1.0));         // no text
    db->addNotification(8, 1, std::nullopt);                                                         // no blob
    db->addNotification(9, 3, LegacyBlob::notification(std::nullopt, QStringLiteral("Only body"), 5.0, Ref::Number));
    db->addNotification(10, 3, LegacyBlob::notification(QStringLiteral("Described"), std::nullopt, 6.0, Ref::Description));
    workspace.setRunningApps({ runningApp("com.example.Mail", "Mail Client", 3) });
    auto listener = makeListener();
    const auto records = listener->readLegacy(0);
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].noteId, 5);
    EXPECT_EQ(records[0].title, "Lunch");
    EXPECT_EQ(records[0].body, "");
    EXPECT_EQ(records[0].appBundleId, "com.example.Mail");
    EXPECT_EQ(records[0].appName, "Mail Client");
    EXPECT_EQ(bc::time2001::fromDateTime(records[0].timestamp), 720000000.5);
    EXPECT_EQ(records[1].appBundleId, "app_id_2");
    EXPECT_EQ(records[1].appName, "app_id_2");
    EXPECT_EQ(records[1].timestamp, clock.now()); // no delivery date: the time of reading
    EXPECT_EQ(records[2].noteId, 9);
    EXPECT_EQ(records[2].body, "Only body");
    EXPECT_EQ(records[2].appName, "Old");
    EXPECT_EQ(records[3].title, "Described");
    EXPECT_EQ(bc::time2001::fromDateTime(records[3].timestamp), 6.0);

    // After a cursor at a note the database holds, the notes after it; a cursor whose note is
    // another here, or that has no key, reads them all.
    const QString path = listener->legacyDbPath();
    const auto after = [&](const bc::IdCursor& cursor) {
        return bc::NotificationListener::readLegacyCatchUp(path, cursor, clock.now()).size();
    };
    const QString note6 = bc::RecordKey::texts(bc::NoteTexts::digest("app_id_2", "Title", "Body"), rowUuid(path, 6));
    EXPECT_EQ(after({ 6, note6 }), 2);
    EXPECT_EQ(after({ 10, bc::RecordKey::delivered(6.0, rowUuid(path, 10)) }), 0);
    // Note 5's key at note 6's id; a key without a uuid; an id the database does not hold; the same
    // texts under another note's uuid.
    EXPECT_EQ(after({ 6, bc::RecordKey::delivered(720000000.5, rowUuid(path, 5)) }), 4);
    EXPECT_EQ(after({ 6, {} }), 4);
    EXPECT_EQ(after({ 11, note6 }), 4);
    EXPECT_EQ(after({ 6, bc::RecordKey::texts(bc::NoteTexts::digest("app_id_2", "Title", "Body"), rowUuid(path, 5)) }), 4);
    // The catch-up's twin names apps by their identifier alone.
    const auto twin = bc::NotificationListener::readLegacyCatchUp(listener->legacyDbPath(), {}, clock.now());
    ASSERT_EQ(twin.size(), 4);
    EXPECT_EQ(twin[0].appName, "Mail");
}

TEST_F(LegacyReaderTest, ReadingCreatesNoFile)
{
    db->addNotification(1, 1, LegacyBlob::notification(QStringLiteral("a"), QStringLiteral("b"), 1.0));
    db->close();
    const auto before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    auto listener = makeListener();
    EXPECT_EQ(listener->readLegacy(0).size(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

// A legacy poll counts note ids that are not integers (a scan of the whole table) only where the
// table lets one exist: where the note id is the table's INTEGER PRIMARY KEY, its row id, none can.
TEST(ReadOnlyDatabaseShape, TellsARowIdKeyAndAUuidColumnFromTheSchema)
{
    const struct {
        const char* columns;
        bool integerIds;
        bool hasUuid;
    } cases[] = {
        { "note_id INTEGER PRIMARY KEY, uuid BLOB", true, true },
        { "note_id integer primary key autoincrement, app_id INTEGER", true, false },
        { "note_id INTEGER, uuid BLOB, PRIMARY KEY (note_id)", true, true },
        { "note_id INTEGER PRIMARY KEY DESC, uuid BLOB", false, true },
        { "note_id INT PRIMARY KEY, UUID BLOB", false, true },
        { "note_id INTEGER, uuid BLOB", false, true },
        { "note_id INTEGER, app_id INTEGER, PRIMARY KEY (note_id, app_id)", false, false },
        { "note_id INTEGER PRIMARY KEY, uuid BLOB) WITHOUT ROWID; --", false, true },
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = QDir::homePath() + QStringLiteral("/shape-%1.db").arg(n++);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        const QByteArray create = QByteArray("CREATE TABLE notifications (") + c.columns + ");";
        ASSERT_EQ(sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << c.columns;
        sqlite3_close(db);
        const bc::ReadOnlyDatabase reader(path);
        const auto shape = reader.shapeOf("notifications", "note_id");
        ASSERT_TRUE(shape) << c.columns;
        EXPECT_EQ(shape->integerIds, c.integerIds) << c.columns;
        EXPECT_EQ(shape->hasUuid, c.hasUuid) << c.columns;
        EXPECT_FALSE(reader.shapeOf("app_info", "app_id")->hasUuid);
    }
}
