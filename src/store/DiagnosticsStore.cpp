/*
 * Holds what the diagnostics view shows. That is a log of entries, newest first and capped at
 * maxEntries; counters and status texts whose setters each emit their own change signal; a
 * 30-second poll countdown driven one second at a time by the injected clock; and the archive's
 * statistics, read on a pool thread from the store the constructor's factory returns.
 */
#include "store/DiagnosticsStore.h"

#include "platform/Clock.h"
#include "platform/Shared.h"
#include "store/CofraStore.h"

#include <QPointer>
#include <QCoreApplication>
#include <QThreadPool>

namespace bc {

DiagnosticsStore::DiagnosticsStore(Clock& clock, std::function<CofraStore&()> statsSource, QObject* parent)
    : QObject(parent), m_clock(clock), m_statsSource(std::move(statsSource))
{
}

DiagnosticsStore& DiagnosticsStore::shared()
{
    return SharedInstance<DiagnosticsStore>::get([] {
        return std::make_unique<DiagnosticsStore>(Clock::system(), [] () -> CofraStore& { return CofraStore::shared(); });
    });
}

void DiagnosticsStore::log(const QString& message, DiagnosticEntry::Level level, DiagnosticEntry::Category category)
{
    // Prepending keeps the newest first, so trimming to maxEntries drops the oldest.
    m_entries.prepend(DiagnosticEntry { QUuid::createUuid(), m_clock.now(), level, category, message });
    if (m_entries.size() > maxEntries)
        m_entries.resize(maxEntries);
    emit entriesChanged();
}

void DiagnosticsStore::setEntries(const QList<DiagnosticEntry>& entries)
{
    m_entries = entries.mid(0, maxEntries);
    emit entriesChanged();
}

void DiagnosticsStore::setCapturedTotal(qint64 v)
{
    m_capturedTotal = v;
    emit capturedTotalChanged(v);
}

void DiagnosticsStore::setAxStatus(const QString& v)
{
    m_axStatus = v;
    emit axStatusChanged(v);
}

void DiagnosticsStore::setDbStatus(const QString& v)
{
    m_dbStatus = v;
    emit dbStatusChanged(v);
}

void DiagnosticsStore::setLastSeenRecId(qint64 v)
{
    m_lastSeenRecId = v;
    emit lastSeenRecIdChanged(v);
}

void DiagnosticsStore::setDbRecordCount(qint64 v)
{
    if (v == m_dbRecordCount)
        return;
    m_dbRecordCount = v;
    emit dbRecordCountChanged(v);
}

void DiagnosticsStore::setIsPolling(bool v)
{
    m_isPolling = v;
    emit isPollingChanged(v);
}

void DiagnosticsStore::setCofraStats(const CofraStats& s)
{
    m_cofraStats = s;
    emit cofraStatsChanged();
}

void DiagnosticsStore::startPollCountdown()
{
    setIsPolling(true);
    m_nextPollIn = 30.0;
    emit nextPollInChanged(m_nextPollIn);
    // Cancels a countdown still pending, so a restart never leaves two timers ticking.
    if (m_countdownTimer)
        m_clock.cancel(m_countdownTimer);
    scheduleTick();
}

void DiagnosticsStore::scheduleTick()
{
    m_countdownTimer = m_clock.singleShot(1000, this, [this] {
        // Cleared as the timer fires, so startPollCountdown() only cancels a timer that is still
        // pending.
        m_countdownTimer = 0;
        tick();
    });
}

void DiagnosticsStore::tick()
{
    // Thirty ticks from 30 reach 0, which ends polling without scheduling another tick.
    m_nextPollIn = std::max(0.0, m_nextPollIn - 1.0);
    emit nextPollInChanged(m_nextPollIn);
    if (m_nextPollIn == 0.0) {
        setIsPolling(false);
        return;
    }
    scheduleTick();
}

void DiagnosticsStore::refreshCofraStats()
{
    // The store may be destroyed before the statistics arrive; the QPointer then turns their
    // delivery into nothing.
    QPointer<DiagnosticsStore> self(this);
    auto source = m_statsSource;
    QThreadPool::globalInstance()->start([self, source] {
        const CofraStats stats = source().stats();
        // stats() runs queries under the archive's lock, so it stays off the main thread; the
        // result is applied on the application object's thread.
        QMetaObject::invokeMethod(qApp, [self, stats] {
            if (self)
                self->setCofraStats(stats);
        }, Qt::QueuedConnection);
    });
}

} // namespace bc
