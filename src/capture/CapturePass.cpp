#include "capture/CapturePass.h"

#include "capture/ReadOnlyDatabase.h"
#include "platform/Time2001.h"
#include "store/CofraStore.h"

#include <QElapsedTimer>
#include <algorithm>
#include <utility>

namespace bc {

namespace {

// Saves the cursors after a commit when the last save is at least kSaveIntervalMs old.
class SaveThrottle {
public:
    explicit SaveThrottle(std::function<bool()> save) : m_save(std::move(save)) {}
    void afterCommit()
    {
        if (!m_sinceSave.isValid() || m_sinceSave.elapsed() >= CapturePass::kSaveIntervalMs)
            now();
    }
    void now()
    {
        if (m_save())
            m_sinceSave.start();
    }

private:
    std::function<bool()> m_save; // false: nothing to save
    QElapsedTimer m_sinceSave;
};

} // namespace

const CapturedNotification* CapturePass::worthStoring(const Context& context, const CapturedNotification& record,
    double delivered, Outcome& outcome)
{
    ++outcome.found;
    const bool kept = !context.cutoff || delivered >= *context.cutoff;
    outcome.keptAny = outcome.keptAny || kept;
    return kept && !context.isExcluded(record.appBundleId) ? &record : nullptr;
}

void CapturePass::keepRecentNames(Outcome& outcome)
{
    if (outcome.recentlyAdded.size() > kRecentNames)
        outcome.recentlyAdded.remove(0, outcome.recentlyAdded.size() - kRecentNames);
}

qsizetype CapturePass::storeInOrder(const Context& context, const QList<Entry>& entries,
    Outcome& outcome, const std::function<void(qsizetype end)>& committed)
{
    const qsizetype count = entries.size();
    qsizetype done = 0;
    QList<CapturedNotification> batch;
    QList<bool> undated;
    while (done < count) {
        if (context.stopRequested())
            return done;
        // The next transaction: up to kBatchRows records, with the entries between them that
        // need nothing stored.
        batch.clear();
        undated.clear();
        qsizetype first = -1;
        qsizetype end = done;
        for (; end < count && batch.size() < CofraStore::kBatchRows; ++end) {
            if (!entries[end].record)
                continue;
            if (first < 0)
                first = end;
            batch.append(*entries[end].record);
            undated.append(entries[end].undated);
        }
        while (end < count && !entries[end].record)
            ++end;
        if (!batch.isEmpty()) {
            const std::optional<QList<bool>> added = context.store.insertSystemBatch(batch, undated);
            if (!added) {
                outcome.failed = true;
                if (first > done)
                    committed(first);
                return first;
            }
            for (qsizetype i = 0; i < added->size(); ++i) {
                if (!added->at(i))
                    continue;
                ++outcome.added;
                outcome.recentlyAdded.append(batch[i].appName);
            }
            // Only the last names can show in the log; drop the others now and then.
            if (outcome.recentlyAdded.size() > 2 * kRecentNames)
                keepRecentNames(outcome);
        }
        done = end;
        committed(done);
    }
    return count;
}

CapturePass::UsernotedOutcome CapturePass::usernoted(const Context& context, const QString& path,
    const UsernotedCursor& from, KeyedArchive::Screening screening, const UsernotedReader::DisplayName& displayName)
{
    UsernotedOutcome outcome;
    outcome.cursor = from.notAfter(context.now);
    UsernotedCursor saved = from;
    SaveThrottle save([&] {
        if (outcome.cursor == saved)
            return false;
        context.store.saveUsernotedCursors(outcome.cursor.recIds, outcome.cursor.timestamp, outcome.cursor.recId,
            context.now);
        saved = outcome.cursor;
        return true;
    });
    UsernotedReader::Report report;
    // A record-id cursor beyond the database is dropped before the first row moves it: a lower
    // one only reads more, and the archive keeps out what it holds.
    bool reportTaken = false;
    const auto takeReport = [&] {
        if (std::exchange(reportTaken, true) || !report.recIdBeyond)
            return;
        outcome.distrustedId = outcome.cursor.recId;
        outcome.highestId = report.highestRecId.value_or(ReadOnlyDatabase::kNoInteger);
        outcome.cursor.recId = 0;
        saved.recId = 0;
        context.store.replaceLastSeenUsernotedRecId(0);
    };
    QList<Entry> entries;
    outcome.opened = UsernotedReader::read(path, from, context.now, context.unseenSince, screening, displayName,
        [&](QList<UsernotedReader::Row>& page) {
            takeReport();
            entries.clear();
            for (const UsernotedReader::Row& row : std::as_const(page))
                entries.append({ row.record ? worthStoring(context, *row.record, row.delivered, outcome) : nullptr });
            qsizetype passed = 0;
            const qsizetype done = storeInOrder(context, entries, outcome, [&](qsizetype end) {
                for (; passed < end; ++passed) {
                    const UsernotedReader::Row& row = page[passed];
                    switch (row.fault) {
                    case UsernotedReader::Row::Fault::None:
                        outcome.cursor.pass(row.recId, row.delivered, context.now);
                        break;
                    case UsernotedReader::Row::Fault::Id:
                        outcome.cursor.passUnidentified(row.delivered, context.now);
                        ++outcome.unusable;
                        break;
                    case UsernotedReader::Row::Fault::Date:
                        outcome.cursor.passUndated(row.recId);
                        ++outcome.unusable;
                        break;
                    }
                }
                save.afterCommit();
            });
            return done == page.size();
        },
        {}, &report);
    takeReport();
    outcome.recordCount = report.recordCount;
    outcome.readFailure = report.failure;
    save.now();
    keepRecentNames(outcome);
    return outcome;
}

CapturePass::LegacyOutcome CapturePass::legacy(const Context& context, const QString& path, qint64 since,
    const std::optional<LegacyReader::AppNames>& appNames, const LegacyReader::DisplayName& displayName,
    const QDateTime& now)
{
    LegacyOutcome outcome;
    outcome.noteId = since;
    qint64 saved = since;
    SaveThrottle save([&] {
        if (outcome.noteId == saved)
            return false;
        context.store.saveLastSeenSystemNoteId(outcome.noteId);
        saved = outcome.noteId;
        return true;
    });
    LegacyReader::Report report;
    bool reportTaken = false;
    const auto takeReport = [&] {
        if (std::exchange(reportTaken, true))
            return;
        outcome.unusable = report.unusableIds;
        if (!report.noteIdBeyond)
            return;
        // The read goes from the start: the cursor follows what it stores from there.
        outcome.distrustedId = outcome.noteId;
        outcome.highestId = report.highestNoteId.value_or(ReadOnlyDatabase::kNoInteger);
        outcome.noteId = 0;
        saved = 0;
        context.store.replaceLastSeenSystemNoteId(0);
    };
    QList<Entry> entries;
    outcome.opened = LegacyReader::read(path, since, appNames, displayName, now,
        [&](QList<LegacyReader::Row>& page) {
            takeReport();
            entries.clear();
            for (const LegacyReader::Row& row : std::as_const(page)) {
                const CapturedNotification* record = row.record
                    ? worthStoring(context, *row.record, time2001::fromDateTime(row.record->timestamp), outcome)
                    : nullptr;
                entries.append({ record, row.undated });
            }
            const qsizetype done = storeInOrder(context, entries, outcome, [&](qsizetype end) {
                if (end == 0)
                    return;
                // Ascending note ids: the last entry done is the highest.
                outcome.noteId = std::max(outcome.noteId, page[end - 1].noteId);
                save.afterCommit();
            });
            return done == page.size();
        },
        {}, &report);
    takeReport();
    outcome.readFailure = report.failure;
    save.now();
    keepRecentNames(outcome);
    return outcome;
}

} // namespace bc
