#include "capture/CapturePass.h"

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
        context.store.saveUsernotedCursors(outcome.cursor.recIds, outcome.cursor.timestamp, outcome.cursor.recCursor(),
            context.now);
        saved = outcome.cursor;
        return true;
    });
    UsernotedReader::Report report;
    // A database that does not hold the record the cursor names is read from its start: both
    // cursors follow that read from there, before its first row moves them.
    bool reportTaken = false;
    const auto takeReport = [&] {
        if (std::exchange(reportTaken, true) || !report.readFromTheStart())
            return;
        outcome.distrusted = report.cursorCheck;
        outcome.distrustedId = from.recId;
        outcome.cursor = report.startedFrom;
        saved = outcome.cursor;
        context.store.replaceUsernotedCursors(saved.recIds, saved.timestamp, saved.recCursor());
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
                        outcome.cursor.pass(row.recId, row.delivered, row.uuid, context.now);
                        break;
                    case UsernotedReader::Row::Fault::Id:
                        outcome.cursor.passUnidentified(row.delivered, context.now);
                        ++outcome.unusable;
                        break;
                    case UsernotedReader::Row::Fault::Date:
                        outcome.cursor.passUndated(row.recId, row.uuid);
                        ++outcome.unusable;
                        break;
                    }
                }
                save.afterCommit();
            });
            return done == page.size();
        },
        {}, &report, RecordKey::Check::cursor);
    outcome.notStarted = report.notStarted;
    if (!outcome.notStarted.isEmpty()) {
        // Nothing was read: the cursors stand as they were given.
        outcome.cursor = from;
        return outcome;
    }
    takeReport();
    outcome.recordCount = report.recordCount;
    outcome.readFailure = report.failure;
    save.now();
    keepRecentNames(outcome);
    return outcome;
}

CapturePass::LegacyOutcome CapturePass::legacy(const Context& context, const QString& path, const IdCursor& since,
    const LegacyReader::DisplayName& displayName, const QDateTime& now)
{
    LegacyOutcome outcome;
    outcome.note = since;
    IdCursor saved = since;
    SaveThrottle save([&] {
        if (outcome.note == saved)
            return false;
        context.store.saveSystemNoteCursor(outcome.note);
        saved = outcome.note;
        return true;
    });
    LegacyReader::Report report;
    bool reportTaken = false;
    const auto takeReport = [&] {
        if (std::exchange(reportTaken, true))
            return;
        outcome.unusable = report.unusableIds;
        if (!report.readFromTheStart())
            return;
        // The read goes from the first note: the cursor follows what it stores from there.
        outcome.distrusted = report.cursorCheck;
        outcome.distrustedId = since.id;
        outcome.note = {};
        saved = {};
        context.store.replaceSystemNoteCursor({});
    };
    QList<Entry> entries;
    outcome.opened = LegacyReader::read(path, since, displayName, now,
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
                const LegacyReader::Row& last = page[end - 1];
                if (last.noteId > outcome.note.id)
                    outcome.note = { last.noteId, last.key() };
                save.afterCommit();
            });
            return done == page.size();
        },
        {}, &report, RecordKey::Check::cursor);
    outcome.notStarted = report.notStarted;
    if (!outcome.notStarted.isEmpty())
        return outcome;
    takeReport();
    outcome.appNames = report.appNames;
    outcome.readFailure = report.failure;
    save.now();
    keepRecentNames(outcome);
    return outcome;
}

} // namespace bc
