// The archive that the previous version of the program wrote, opened by this one. The fixture
// (tests/capture/fixtures/previous-version, see its README) holds what that version really stored
// at its first start: the system records 1 to 6, the dated legacy notes 101 and 102 and the
// undated ones 201 and 202 (dated when they were read); the undated legacy note 3, whose id is
// that of system record 3, it did not store.

#include "CaptureFixture.h"
#include "support/PreviousVersionFixture.h"

using namespace bctest;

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
