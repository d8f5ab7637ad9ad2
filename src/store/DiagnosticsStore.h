#pragma once
// The in-memory log and status board of the capture layers. Main thread only.

#include "store/CofraStats.h"
#include "store/DiagnosticEntry.h"

#include <QList>
#include <QObject>
#include <functional>

namespace bc {

class Clock;
class CofraStore;

class DiagnosticsStore : public QObject {
    Q_OBJECT
public:
    static constexpr int maxEntries = 200;

    // statsSource gives the store whose statistics refreshCofraStats() loads.
    explicit DiagnosticsStore(Clock& clock, std::function<CofraStore&()> statsSource, QObject* parent = nullptr);
    static DiagnosticsStore& shared();

    void log(const QString& message, DiagnosticEntry::Level level, DiagnosticEntry::Category category);

    const QList<DiagnosticEntry>& entries() const { return m_entries; }
    void setEntries(const QList<DiagnosticEntry>& entries);
    qint64 capturedTotal() const { return m_capturedTotal; }
    void setCapturedTotal(qint64 v);
    QString axStatus() const { return m_axStatus; }
    void setAxStatus(const QString& v);
    QString dbStatus() const { return m_dbStatus; }
    void setDbStatus(const QString& v);
    qint64 lastSeenRecId() const { return m_lastSeenRecId; }
    void setLastSeenRecId(qint64 v);
    // Records in the usernoted database, as its last read counted them.
    qint64 dbRecordCount() const { return m_dbRecordCount; }
    void setDbRecordCount(qint64 v);
    double nextPollIn() const { return m_nextPollIn; }
    bool isPolling() const { return m_isPolling; }
    void setIsPolling(bool v);
    const CofraStats& cofraStats() const { return m_cofraStats; }
    void setCofraStats(const CofraStats& s);

    // Counts nextPollIn down from 30 once a second; a new start restarts from 30.
    void startPollCountdown();
    // Loads the archive statistics off the main thread and publishes them on it.
    void refreshCofraStats();

signals:
    void entriesChanged();
    void capturedTotalChanged(qint64);
    void axStatusChanged(const QString&);
    void dbStatusChanged(const QString&);
    void lastSeenRecIdChanged(qint64);
    void dbRecordCountChanged(qint64);
    void nextPollInChanged(double);
    void isPollingChanged(bool);
    void cofraStatsChanged();

private:
    void scheduleTick();
    void tick();

    Clock& m_clock;
    std::function<CofraStore&()> m_statsSource;
    QList<DiagnosticEntry> m_entries;
    qint64 m_capturedTotal = 0;
    QString m_axStatus = QStringLiteral("Initializing...");
    QString m_dbStatus = QStringLiteral("Initializing...");
    qint64 m_lastSeenRecId = 0;
    qint64 m_dbRecordCount = 0;
    double m_nextPollIn = 30.0;
    bool m_isPolling = false;
    CofraStats m_cofraStats;
    quint64 m_countdownTimer = 0;
};

} // namespace bc
