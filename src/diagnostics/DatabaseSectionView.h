#pragma once
// The database band of the diagnostics window: the archive's statistics, and its actions -
// integrity check, backup, clipboard report, data export and report export - each logging its
// outcome to the diagnostics log. Database work and the report file run off the main thread;
// each action runs once at a time and shows a spinner while it runs.

#include "export/ExportEntry.h"
#include "store/DiagnosticEntry.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLayout;

namespace bc {

class CofraStore;
class DBStatCell;
class DiagActionButton;
class DiagnosticsStore;
class ExportOptionsSheet;
class PlainButton;

class DatabaseSectionView : public QWidget {
    Q_OBJECT
public:
    enum class Action { verifyIntegrity, createBackup, copyReport, exportData, exportReport };

    DatabaseSectionView(DiagnosticsStore& store, CofraStore& archive, QWidget* parent = nullptr);
    ~DatabaseSectionView() override;

    // Loads the statistics off the main thread; the grid follows when the store publishes them.
    void refreshStats();
    void verifyIntegrity();
    void createBackup();
    void copyReport();
    void exportReport();
    // Opens the export sheet with the first 500 notifications of the archive; closeDataExport()
    // is what the sheet calls when it is dismissed.
    void showDataExport();
    void closeDataExport();
    static constexpr int exportLimit = 500;

    bool isCheckingIntegrity() const { return m_isCheckingIntegrity; }
    bool isCreatingBackup() const { return m_isCreatingBackup; }
    bool isCopyingReport() const { return m_isCopyingReport; }
    bool isExportingReport() const { return m_isExportingReport; }
    bool showDataExportSheet() const { return m_showDataExportSheet; }
    ExportOptionsSheet* dataExportSheet() const;
    // The report mode: false = safe (masked), true = full.
    bool includeNotifContent() const;
    void setIncludeNotifContent(bool include);

    // "Brindlecast_backup_2025-03-07_0915.db".
    static QString defaultBackupFileName(const QDateTime& now = QDateTime::currentDateTime());

    // For tests and the window: the parts a user reaches.
    DiagActionButton* button(Action action) const { return m_buttons.value(int(action)); }
    const QList<DBStatCell*>& statCells() const { return m_cells; }
    PlainButton* refreshButton() const { return m_refresh; }
    QCheckBox* includeContentBox() const { return m_includeContent; }

signals:
    // One of the action flags changed.
    void busyChanged();

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class Flag { integrity, backup, copyReport, exportReport, exportSheet };
    QLayout* buildHeader();
    QLayout* buildStatGrid();
    QLayout* buildActions();
    QLayout* buildReportMode();
    void setFlag(Flag flag, bool on);
    void updateStats();
    void log(const QString& message, bool success, bool database);
    // Runs work on a background thread, then on the main thread done(result, store) and the end
    // of the action's flag. done runs also when the window has closed meanwhile (the log
    // outlives it); the store is null when it has gone.
    template <class Work, class Done>
    void inBackground(Flag flag, Work work, Done done);
    // The save panel's answer; empty when cancelled, or when the choice is one of the program's
    // own files, which is logged as a warning through failureKey (a format with one string
    // argument: the reason). The panel is modal and the view may be gone when it answers:
    // callers look before they go on.
    QString chooseLocation(const QString& titleKey, const QString& proposedName, const QString& confirmKey,
        const QString& failureKey, DiagnosticEntry::Category category);

    DiagnosticsStore& m_store;
    CofraStore& m_archive;
    QList<DBStatCell*> m_cells;
    QList<DiagActionButton*> m_buttons;
    PlainButton* m_refresh = nullptr;
    ExportSheetHandle m_exportSheet;
    QCheckBox* m_includeContent = nullptr;
    bool m_isCheckingIntegrity = false;
    bool m_isCreatingBackup = false;
    bool m_isCopyingReport = false;
    bool m_isExportingReport = false;
    bool m_showDataExportSheet = false;
    bool m_appeared = false;
};

} // namespace bc
