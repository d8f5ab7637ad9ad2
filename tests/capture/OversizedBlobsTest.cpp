// A blob larger than a property list may be is refused by its length alone: the readers never ask
// SQLite for it, so a database of huge records costs no more memory than one of small ones (a page
// of 4,096 such records once held them all at once). The records around them are archived, and a
// blob of exactly the bound is still read.

#include "CaptureFixture.h"

#include <QSignalSpy>

using namespace bctest;
using bc::NotificationListener;
using bc::PropertyList;

namespace {

constexpr qsizetype kBound = PropertyList::kMaxBytes;
constexpr qsizetype kHuge = 8 * kBound;

// A record blob of exactly `size` bytes: a request with its text, padded with filler.
QByteArray requestOfSize(const QString& title, qsizetype size)
{
    int padTo = static_cast<int>(size);
    QByteArray blob = UsernotedBlob::request(title, "x", {}, padTo);
    for (int i = 0; i < 8 && blob.size() != size; ++i) {
        padTo += static_cast<int>(size - blob.size());
        blob = UsernotedBlob::request(title, "x", {}, padTo);
    }
    return blob;
}

// A blob far beyond the bound: what it holds does not matter, it is never read.
QByteArray huge() { return QByteArray(kHuge, 'Z'); }

} // namespace

TEST_F(CaptureTest, BlobsBeyondThePropertyListBoundAreNeverFetched)
{
    const QByteArray atTheBound = requestOfSize("At the bound", kBound);
    const QByteArray justBeyond = requestOfSize("Just beyond", kBound + 1);
    ASSERT_EQ(atTheBound.size(), kBound);
    ASSERT_EQ(justBeyond.size(), kBound + 1);
    UsernotedDbBuilder system(usernotedPathInHome());
    system.addApp(1, QStringLiteral("com.example.Notes"));
    system.addRecord(1, 1, UsernotedBlob::request("Before", "x"), secondsAgo(60));
    system.addRecord(2, 1, huge(), secondsAgo(50));
    system.addRecord(3, 1, atTheBound, secondsAgo(40));
    system.addRecord(4, 1, justBeyond, secondsAgo(30));
    system.addRecord(5, 1, huge(), secondsAgo(20));
    system.addRecord(6, 1, UsernotedBlob::request("After", "x"), secondsAgo(10));
    LegacyDbBuilder legacy(legacyFolderInHome() + "/db.db");
    legacy.addApp(1, QStringLiteral("com.example.Mail"));
    legacy.addNotification(101, 1, LegacyBlob::notification(QStringLiteral("Legacy before"), std::nullopt, secondsAgo(60)));
    legacy.addNotification(102, 1, huge());
    legacy.addNotification(103, 1, LegacyBlob::notification(QStringLiteral("Legacy after"), std::nullopt, secondsAgo(10)));

    auto listener = makeListener();
    // SQLite's own count of the memory it held at most from here on: a blob it fetched would be
    // in it whole.
    sqlite3_memory_highwater(1);
    runCatchUp(*listener);
    EXPECT_LT(sqlite3_memory_highwater(0), kHuge);

    QStringList titles;
    for (const auto& n : store->fetch(100))
        titles.append(n.title);
    titles.sort();
    EXPECT_EQ(titles, (QStringList { "After", "At the bound", "Before", "Legacy after", "Legacy before" }));
    EXPECT_EQ(listener->lastSeenTimestamp(), secondsAgo(10));
    EXPECT_EQ(listener->lastSeenNoteId(), 103);

    // Passed for good, like any other record without text.
    QSignalSpy published(listener.get(), &NotificationListener::notificationsChanged);
    sqlite3_memory_highwater(1);
    poll(*listener);
    listener->pollLegacy();
    ASSERT_TRUE(waitIdle(*listener));
    EXPECT_EQ(published.count(), 0);
    EXPECT_LT(sqlite3_memory_highwater(0), kHuge);
}
