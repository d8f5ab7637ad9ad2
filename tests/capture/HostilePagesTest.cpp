// A hostile database costs one read and no more: what a read holds at once is bounded by bytes as
// well as rows, and every row read moves the cursors, also one that cannot be archived, so it is
// never fetched again.

#include "CaptureFixture.h"
#include "capture/LegacyReader.h"
#include "capture/UsernotedReader.h"

#include <QFile>

using namespace bctest;
using Blob = bctest::UsernotedBlob;
using bc::NotificationListener;

namespace {

// A blob within the property-list bound that holds no property list: its row gives no record.
QByteArray junk(qsizetype size) { return QByteArray(size, 'Z'); }

constexpr qsizetype kMegabyte = 1024 * 1024;

} // namespace

TEST_F(CaptureTest, RecordsWithoutTextMoveTheRecordIdCursorAndAreNotReadAgain)
{
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    db.addRecord(1, 1, Blob::request("First", "x"), secondsAgo(100));
    db.addRecord(2, 1, Blob::request("Second", "x"), secondsAgo(50));
    auto listener = makeListener();
    runCatchUp(*listener);
    ASSERT_EQ(listener->lastSeenRecId(), 2);

    // Delivered while the program was away, dated before the time cursor, above the record id.
    // Their blobs are near the property-list bound: more than SQLite holds for a read without them.
    const qsizetype size = bc::PropertyList::kMaxBytes - 4096;
    for (int id = 3; id <= 7; ++id)
        db.addRecord(id, 1, junk(size), secondsAgo(3600));
    db.addRecord(8, 1, Blob::request("Real among them", "x"), secondsAgo(3600));
    db.addRecord(9, 1, junk(size), secondsAgo(3600));
    poll(*listener);
    EXPECT_TRUE(isArchived("Real among them"));
    EXPECT_EQ(listener->lastSeenRecId(), 9);
    EXPECT_EQ(defaults.integer(QStringLiteral("lastSeenUsernotedRecId")), 9);

    // Nothing of them is fetched again.
    sqlite3_memory_highwater(1);
    poll(*listener);
    EXPECT_LT(sqlite3_memory_highwater(0), size);
}

TEST_F(CaptureTest, LegacyNotesThatCannotBeArchivedMoveTheNoteIdCursor)
{
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(1, 1, LegacyBlob::notification(QStringLiteral("Readable"), std::nullopt, secondsAgo(60)));
    legacy.addNotification(2, 1, junk(kMegabyte));
    legacy.addNotification(3, 1, LegacyBlob::notification(std::nullopt, std::nullopt, secondsAgo(50)));
    auto listener = makeListener();
    runCatchUp(*listener);
    EXPECT_TRUE(isArchived("Readable"));
    EXPECT_EQ(listener->lastSeenNoteId(), 3);
    EXPECT_EQ(defaults.integer(QStringLiteral("lastSeenSystemNoteId")), 3);
}

// A page ends at its blob bytes as well as at its rows, in both readers.
TEST_F(CaptureTest, APageEndsAtItsBlobBytes)
{
    const bc::ReadPaging paging { 4096, 3 * kMegabyte };
    UsernotedDbBuilder db(usernotedPathInHome());
    db.addApp(1, QStringLiteral("com.example.Notes"));
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    for (int id = 1; id <= 10; ++id) {
        const QString title = QStringLiteral("Record %1").arg(id);
        db.addRecord(id, 1, Blob::request(title, "x", {}, int(kMegabyte) + 4096), secondsAgo(100 - id));
        legacy.addNotification(id, 1, junk(kMegabyte));
    }
    QList<qsizetype> usernotedPages;
    qsizetype records = 0;
    bc::UsernotedReader::read(db.path(), {}, clock.now2001(), bc::UsernotedReader::kNoReach,
        bc::KeyedArchive::Screening::Full, nullptr,
        [&](QList<bc::UsernotedReader::Row>& page) {
            usernotedPages.append(page.size());
            for (const auto& row : page)
                records += row.record ? 1 : 0;
            return true;
        },
        paging, nullptr, bc::RecordKey::Check::cursor);
    EXPECT_EQ(usernotedPages, (QList<qsizetype> { 3, 3, 3, 1 }));
    EXPECT_EQ(records, 10);

    QList<qsizetype> legacyPages;
    bc::LegacyReader::read(legacy.path(), {}, nullptr, clock.now(),
        [&](QList<bc::LegacyReader::Row>& page) {
            legacyPages.append(page.size());
            return true;
        },
        paging, nullptr, bc::RecordKey::Check::cursor);
    EXPECT_EQ(legacyPages, (QList<qsizetype> { 3, 3, 3, 1 }));
}

// A read that a failing statement ends early (a damaged page, memory the system refuses) says so;
// what it read before is archived, and the cursors stop there.
TEST_F(CaptureTest, AReadEndedByAFailureSaysSo)
{
    {
        UsernotedDbBuilder db(usernotedPathInHome());
        db.addApp(1, QStringLiteral("com.example.Notes"));
        db.begin();
        for (int id = 1; id <= 400; ++id)
            db.addRecord(id, 1, Blob::request(QStringLiteral("Record %1").arg(id), QString(600, u'x')), secondsAgo(1000 - id));
        db.commit();
        db.close();
    }
    // A page of records near the end of the table, overwritten.
    QFile file(usernotedPathInHome());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    const qint64 pages = file.size() / pageSize;
    ASSERT_GT(pages, 40);
    file.seek((pages - 8) * pageSize);
    file.write(QByteArray(pageSize, '\x5a'));
    file.close();

    auto listener = makeListener();
    runCatchUp(*listener);
    EXPECT_GT(store->count(), 0);
    EXPECT_LT(store->count(), 400);
    const QStringList warnings = logMessages().filter("Read stopped early");
    ASSERT_EQ(warnings.size(), 1) << logMessages().join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains("malformed")) << warnings[0].toStdString();
}
