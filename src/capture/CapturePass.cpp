#include "capture/CapturePass.h"

#include "platform/Time2001.h"
#include "store/CofraStore.h"

#include <QElapsedTimer>
#include <algorithm>

namespace bc {

void CapturePass::keepRecentNames(Outcome& outcome)
{
    if (outcome.recentlyAdded.size() > kRecentNames)
        outcome.recentlyAdded.remove(0, outcome.recentlyAdded.size() - kRecentNames);
}

qsizetype CapturePass::storeInOrder(const Context& context, const QList<const CapturedNotification*>& entries,
    Outcome& outcome, const std::function<void(qsizetype end)>& committed)
{
    const qsizetype count = entries.size();
    qsizetype done = 0;
    QList<CapturedNotification> batch;
    while (done < count) {
        // The next transaction: up to kBatchRows records, with the entries between them that
        // need nothing stored.
        batch.clear();
        qsizetype first = -1;
        qsizetype end = done;
        for (; end < count && batch.size() < CofraStore::kBatchRows; ++end) {
            if (!entries[end])
                continue;
            if (first < 0)
                first = end;
            batch.append(*entries[end]);
        }
        while (end < count && !entries[end])
            ++end;
        if (!batch.isEmpty()) {
            const std::optional<QList<bool>> added = context.store.insertSystemBatch(batch);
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
    QElapsedTimer sinceSave;
    const auto save = [&] {
        if (outcome.cursor == saved)
            return;
        context.store.saveUsernotedCursors(outcome.cursor.recIds, outcome.cursor.timestamp, outcome.cursor.recId,
            context.now);
        saved = outcome.cursor;
        sinceSave.start();
    };
    QList<const CapturedNotification*> entries;
    outcome.opened = UsernotedReader::read(path, from, context.now, screening, displayName,
        [&](QList<UsernotedReader::Row>& page) {
            entries.clear();
            for (const UsernotedReader::Row& row : std::as_const(page)) {
                const CapturedNotification* toStore = nullptr;
                if (row.record) {
                    ++outcome.found;
                    const bool kept = !context.cutoff || row.delivered >= *context.cutoff;
                    outcome.keptAny = outcome.keptAny || kept;
                    if (kept && !context.isExcluded(row.record->appBundleId))
                        toStore = &*row.record;
                }
                entries.append(toStore);
            }
            qsizetype passed = 0;
            const qsizetype done = storeInOrder(context, entries, outcome, [&](qsizetype end) {
                for (; passed < end; ++passed) {
                    const UsernotedReader::Row& row = page[passed];
                    outcome.cursor.pass(row.recId, row.delivered, row.record.has_value(), context.now);
                }
                if (!sinceSave.isValid() || sinceSave.elapsed() >= kSaveIntervalMs)
                    save();
            });
            return done == page.size();
        });
    save();
    keepRecentNames(outcome);
    return outcome;
}

CapturePass::LegacyOutcome CapturePass::legacy(const Context& context, const QString& path, int since,
    const std::optional<LegacyReader::AppNames>& appNames, const LegacyReader::DisplayName& displayName,
    const QDateTime& now)
{
    LegacyOutcome outcome;
    outcome.noteId = since;
    int saved = since;
    QElapsedTimer sinceSave;
    const auto save = [&] {
        if (outcome.noteId == saved)
            return;
        context.store.saveLastSeenSystemNoteId(outcome.noteId);
        saved = outcome.noteId;
        sinceSave.start();
    };
    QList<const CapturedNotification*> entries;
    outcome.opened = LegacyReader::read(path, since, appNames, displayName, now,
        [&](QList<CapturedNotification>& page) {
            entries.clear();
            for (const CapturedNotification& n : std::as_const(page)) {
                ++outcome.found;
                const bool kept = !context.cutoff || time2001::fromDateTime(n.timestamp) >= *context.cutoff;
                outcome.keptAny = outcome.keptAny || kept;
                entries.append(kept && !context.isExcluded(n.appBundleId) ? &n : nullptr);
            }
            const qsizetype done = storeInOrder(context, entries, outcome, [&](qsizetype end) {
                if (end == 0)
                    return;
                // Ascending note ids: the last entry done is the highest.
                outcome.noteId = std::max(outcome.noteId, static_cast<int>(page[end - 1].noteId));
                if (!sinceSave.isValid() || sinceSave.elapsed() >= kSaveIntervalMs)
                    save();
            });
            return done == page.size();
        });
    save();
    keepRecentNames(outcome);
    return outcome;
}

} // namespace bc
