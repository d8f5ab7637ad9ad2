// The archive that the previous version of the program wrote, opened by this one. The fixture
// (tests/capture/fixtures/previous-version, see its README) holds what that version really stored
// at its first start: the system records 1 to 6, the dated legacy notes 101 and 102 and the
// undated ones 201 and 202 (dated when they were read); the undated legacy note 3, whose id is
// that of system record 3, it did not store.

#include "CaptureFixture.h"
#include "support/PreviousVersionFixture.h"

#include <QDir>

using namespace bctest;
using bc::NotificationListener;

namespace {

// Installs the fixture before the settings and the store of CaptureTest open their files.
struct PreviousVersionInstalled {
    const QDateTime madeAt = installPreviousVersionFixture();
};

} // namespace

class PreviousVersionArchiveTest : protected PreviousVersionInstalled, public CaptureTest {
protected:
    // A minute after the fixture's sources were written: after every date the fixture holds, the
    // times at which its undated notes were read included.
    PreviousVersionArchiveTest() : CaptureTest(madeAt.addSecs(60)) {}

    void SetUp() override { ASSERT_TRUE(madeAt.isValid()); }

    std::unique_ptr<NotificationListener> listener = makeListener();

    void restart() { CaptureTest::restart(listener); }
    void restartWithTheCursorsLost() { CaptureTest::restartWithTheCursorsLost(listener); }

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

    EXPECT_EQ(store->lastSeenUsernotedRecId(), kRecIdCursor);
    EXPECT_EQ(store->lastSeenSystemNoteId(), kNoteIdCursor);
}

// Nothing was deleted when the archive was upgraded, so nothing told which sources it had read.
// What the user deletes afterwards stays deleted while the sources' folders are away for a
// launch, and once they are back with the cursors lost; the rows the previous version stored are
// not archived a second time, and the undated note it dropped for its id is archived now.
TEST_F(PreviousVersionArchiveTest, ADeletionAfterTheUpgradeSurvivesTheSourcesAwayForALaunch)
{
    runCatchUp(*listener);
    ASSERT_EQ(store->count(), storedNoteIds().size());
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
// legacy database is read again from its first note. So does the undated note 3, which that
// version did not store: the row of its id that version wrote is gone with the retention period,
// and nothing tells it from an undated note's row.
TEST_F(PreviousVersionArchiveTest, AnUndatedNoteItArchivedStaysOutOnceItsRowIsDeleted)
{
    runCatchUp(*listener);
    deleteArchived({ "Pay the rent" });
    preferences.setRetentionDays(7);
    clock.advance(qint64(8 * 86400) * 1000);
    EXPECT_EQ(store->deleteOlderThan(7), storedNoteIds().size() - 1);

    restartWithTheCursorsLost();
    runCatchUp(*listener);
    EXPECT_TRUE(archivedTitles().isEmpty()) << archivedTitles().join(", ").toStdString();
}
