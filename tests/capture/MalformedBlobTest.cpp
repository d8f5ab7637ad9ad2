// Blobs from the system's databases are outside input: every malformed kind must give no record
// and must not crash (the sanitizer build runs these too).

#include "CaptureFixture.h"

using namespace bctest;
using bc::PropertyList;
using bctest::RawBinaryPlist;

namespace {

// A binary property list written by hand: an array that holds itself.
QByteArray selfContainingArray()
{
    QByteArray b("bplist00");
    b.append('\xA1');      // object 0: array of one
    b.append('\x00');      // element: object 0
    const char offsets[] = { 8 };
    b.append(offsets, 1);  // offset table at 10
    QByteArray trailer(32, '\0');
    trailer[6] = 1;        // offset size
    trailer[7] = 1;        // reference size
    trailer[15] = 1;       // object count
    trailer[23] = 0;       // top object
    trailer[31] = 10;      // offset table position
    return b + trailer;
}

// A dictionary whose one value refers back to the dictionary.
QByteArray selfContainingDictionary()
{
    QByteArray b("bplist00");
    b.append('\xD1');      // object 0 at 8: dictionary of one
    b.append('\x01');      // key: object 1
    b.append('\x00');      // value: object 0
    b.append("\x53req", 4); // object 1 at 11: "req"
    QByteArray offsets("\x08\x0b", 2);
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 2;
    trailer[31] = 15;
    return b + offsets + trailer;
}

QList<QByteArray> malformedBlobs()
{
    QList<QByteArray> out = { QByteArray(), QByteArray("x"), QByteArray("bplist00"), QByteArray("bplist00garbage"),
        QByteArray(2048, '\0'), selfContainingArray(), selfContainingDictionary(),
        QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>req</key><dict><key>titl"),
        QByteArray("<plist><array><array><array></array></array></array></plist>") };
    // Wrong top-level types.
    out.append(PropertyList::string(QStringLiteral("Lunch at noon")).toBinary());
    PropertyList arr = PropertyList::array();
    arr.append(PropertyList::string(QStringLiteral("Lunch at noon")));
    out.append(arr.toBinary());
    out.append(PropertyList::integer(3).toBinary());
    // Keyed archives with a bad table, a bad root and references out of range.
    PropertyList noTable = PropertyList::dictionary();
    noTable.insert("$objects", PropertyList::dictionary());
    out.append(noTable.toBinary());
    PropertyList shortTable = PropertyList::dictionary();
    PropertyList one = PropertyList::array();
    one.append(PropertyList::string(QStringLiteral("$null")));
    shortTable.insert("$objects", std::move(one));
    out.append(shortTable.toBinary());
    PropertyList rootNotDict = PropertyList::dictionary();
    PropertyList two = PropertyList::array();
    two.append(PropertyList::string(QStringLiteral("$null"))).append(PropertyList::string(QStringLiteral("Lunch at noon")));
    rootNotDict.insert("$objects", std::move(two));
    out.append(rootNotDict.toBinary());
    for (auto ref : { PropertyList::uid(99), PropertyList::integer(-1), PropertyList::integer(3), PropertyList::uid(1),
             PropertyList::string(QStringLiteral("{value = 4000000000}")), PropertyList::real(1e300) }) {
        PropertyList root = PropertyList::dictionary();
        root.insert("NSTitle", ref).insert("NSInformativetext", ref).insert("NSActualdeliverydate", ref);
        PropertyList table = PropertyList::array();
        table.append(PropertyList::string(QStringLiteral("$null"))).append(std::move(root)).append(PropertyList::integer(5));
        PropertyList archive = PropertyList::dictionary();
        archive.insert("$objects", std::move(table));
        out.append(archive.toBinary());
    }
    // Truncations of a valid blob.
    const QByteArray valid = LegacyBlob::notification(QStringLiteral("Lunch"), QStringLiteral("Soon"), 1.0);
    for (int cut : { 1, 8, 20, static_cast<int>(valid.size()) / 2, static_cast<int>(valid.size()) - 1 })
        out.append(valid.left(cut));
    return out;
}

} // namespace

TEST_F(CaptureTest, MalformedBlobsGiveNoRecord)
{
    auto listener = makeListener();
    int index = 0;
    for (const QByteArray& blob : malformedBlobs()) {
        const auto [title, body] = bc::NotificationListener::decodeUsernotedBlob(blob);
        EXPECT_TRUE(title.isEmpty() && body.isEmpty()) << "blob " << index;
        EXPECT_FALSE(listener->decodeLegacy(blob, 1, 1)) << "blob " << index;
        EXPECT_FALSE(bc::NotificationListener::decodeRecordArchive(blob, 1, 1, {}, clock.now())) << "blob " << index;
        (void)bc::NotificationListener::longestArchivedString(blob);
        ++index;
    }
}

TEST_F(CaptureTest, MalformedRowsAreSkippedButStillCountForTheTimeCursor)
{
    UsernotedDbBuilder system(usernotedPathInHome());
    LegacyDbBuilder legacy(legacyFolderInHome() + "/n.db");
    qint64 id = 1;
    for (const QByteArray& blob : malformedBlobs()) {
        system.addRecord(id, 1, blob, 10.0 + id);
        legacy.addNotification(id, 1, blob);
        ++id;
    }
    system.addRecord(id, 1, UsernotedBlob::request("Fine", "Record"), 10.0 + id);
    legacy.addNotification(id, 1, LegacyBlob::notification(QStringLiteral("Fine"), std::nullopt, 3.0));
    auto listener = makeListener();
    const auto records = listener->readUsernoted(0);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].noteId, id);
    const auto notes = listener->readLegacy(0);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].noteId, id);
}

// A blob of 100,000 nested arrays, deep enough to overflow a recursive parser's stack, is refused
// like any other unusable blob, and the cursor gets past it: at start-up and in a poll, in both
// databases, also where it hides inside a record's archived request.
TEST_F(CaptureTest, ADeeplyNestedBlobAmongGoodOnesIsSkipped)
{
    const QByteArray deep = RawBinaryPlist::nestedArrays(100000);
    PropertyList wrapped = PropertyList::dictionary();
    wrapped.insert("req", PropertyList::data(deep));
    UsernotedDbBuilder system(usernotedPathInHome());
    system.addApp(1, QStringLiteral("com.example.Notes"));
    system.addRecord(1, 1, UsernotedBlob::request("Before", "x"), secondsAgo(40));
    system.addRecord(2, 1, deep, secondsAgo(30));
    system.addRecord(3, 1, wrapped.toBinary(), secondsAgo(25));
    system.addRecord(4, 1, UsernotedBlob::request("Between", "x"), secondsAgo(20));
    LegacyDbBuilder legacy(legacyFolderInHome() + "/n.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(101, 1, LegacyBlob::notification(QStringLiteral("Legacy before"), std::nullopt, secondsAgo(40)));
    legacy.addNotification(102, 1, deep);
    legacy.addNotification(103, 1, LegacyBlob::notification(QStringLiteral("Legacy after"), std::nullopt, secondsAgo(30)));

    auto listener = makeListener();
    runCatchUp(*listener);
    for (const char* title : { "Before", "Between", "Legacy before", "Legacy after" })
        EXPECT_TRUE(isArchived(title)) << title;
    EXPECT_EQ(store->count(), 4);
    EXPECT_EQ(listener->lastSeenTimestamp(), secondsAgo(20));
    EXPECT_EQ(listener->lastSeenNoteId(), 103);

    system.addRecord(5, 1, deep, secondsAgo(10));
    system.addRecord(6, 1, UsernotedBlob::request("After", "x"), secondsAgo(5));
    legacy.addNotification(104, 1, deep);
    legacy.addNotification(105, 1, LegacyBlob::notification(QStringLiteral("Legacy live"), std::nullopt, secondsAgo(5)));
    poll(*listener);
    listener->pollLegacy();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_TRUE(isArchived("After"));
    EXPECT_TRUE(isArchived("Legacy live"));
    EXPECT_EQ(listener->lastSeenTimestamp(), secondsAgo(5));
    EXPECT_EQ(listener->lastSeenNoteId(), 105);
}

// A few hundred bytes whose arrays each hold the next twice stand for more objects than the
// reader builds for any record (here 131,071): such records are skipped in both databases,
// whether their text sits beside the arrays or inside an archived request, among enough good
// records to be decoded on several threads, and every good record around them is archived.
TEST_F(CaptureTest, BlobsThatStandForTooManyObjectsAmongGoodOnesAreSkipped)
{
    constexpr int kLevels = 17;
    PropertyList wrapped = PropertyList::dictionary();
    wrapped.insert("req", PropertyList::data(RawBinaryPlist::archiveBesideSharedArrays("Expanded archived text", kLevels)));
    RawBinaryPlist legacyArchive;
    legacyArchive.addDictionary({ { 1, 2 } });       // 0: the archive
    legacyArchive.addString("$objects");             // 1
    legacyArchive.addArray({ 3, 4, 5, 8 });          // 2: the object table
    legacyArchive.addString("$null");                // 3
    legacyArchive.addDictionary({ { 6, 7 } });       // 4: the notification
    legacyArchive.addString("Expanded legacy");      // 5
    legacyArchive.addString("NSTitle");              // 6
    legacyArchive.addString("{value = 2}");          // 7: a reference to table entry 2
    legacyArchive.addSharedArrays(kLevels);          // 8 onwards

    UsernotedDbBuilder system(usernotedPathInHome());
    system.addApp(1, QStringLiteral("com.example.Notes"));
    qint64 recId = 0;
    for (int i = 0; i < 100; ++i) {
        system.addRecord(++recId, 1, UsernotedBlob::request(QStringLiteral("Good %1").arg(i), QStringLiteral("x")), secondsAgo(200 - i));
        if (i % 25 == 12) {
            system.addRecord(++recId, 1, RawBinaryPlist::requestBesideSharedArrays("Expanded request", kLevels),
                secondsAgo(200 - i) + 0.25);
            system.addRecord(++recId, 1, wrapped.toBinary(), secondsAgo(200 - i) + 0.5);
        }
    }
    LegacyDbBuilder legacy(legacyFolderInHome() + "/n.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(1001, 1, LegacyBlob::notification(QStringLiteral("Legacy before"), std::nullopt, secondsAgo(40)));
    legacy.addNotification(1002, 1, legacyArchive.bytes(0));
    legacy.addNotification(1003, 1, LegacyBlob::notification(QStringLiteral("Legacy after"), std::nullopt, secondsAgo(30)));

    auto listener = makeListener();
    runCatchUp(*listener);
    for (const auto& n : store->fetch(1000))
        EXPECT_FALSE(n.title.startsWith(u"Expanded") || n.body.startsWith(u"Expanded")) << n.title.toStdString() << n.body.toStdString();
    for (const char* title : { "Good 0", "Good 12", "Good 13", "Good 99", "Legacy before", "Legacy after" })
        EXPECT_TRUE(isArchived(title)) << title;
    EXPECT_EQ(store->count(), 102);
    EXPECT_EQ(listener->lastSeenTimestamp(), secondsAgo(101));
    EXPECT_EQ(listener->lastSeenNoteId(), 1003);
}
