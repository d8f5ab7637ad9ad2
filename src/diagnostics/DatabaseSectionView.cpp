#include "diagnostics/DatabaseSectionView.h"

#include "diagnostics/DBStatCell.h"
#include "diagnostics/DiagDivider.h"
#include "diagnostics/DiagActionButton.h"
#include "diagnostics/DiagnosticsReport.h"
#include "diagnostics/DiagnosticsStyle.h"
#include "export/ExportEntry.h"
#include "platform/BackgroundPool.h"
#include "platform/L10n.h"
#include "platform/PrivateFile.h"
#include "platform/SavePanel.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "ui/PlainButton.h"
#include "ui/Ui.h"
#include "ui/ViewStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace bc {

namespace {

using Level = DiagnosticEntry::Level;
using Category = DiagnosticEntry::Category;

// Logs through a store that may have gone meanwhile (a test's own store).
void logTo(const QPointer<DiagnosticsStore>& store, const QString& message, Level level, Category category)
{
    if (store)
        store->log(message, level, category);
}

// Why a destination was refused, the same whether the save panel or the writer found it to be
// one of the program's own files.
QString refusalReason(OwnFile file)
{
    return L10n::text(file == OwnFile::settings ? QStringLiteral("diag.refused.settingsFile")
                                                : QStringLiteral("diag.refused.liveArchive"));
}

// The checkbox's title: a click on it toggles the box, as on the box itself.
class ToggleLabel : public ui::Label {
public:
    ToggleLabel(const QString& text, QCheckBox* box) : ui::Label(text, ui::systemFont(11), ui::Tint::secondary), m_box(box)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_box->toggle();
    }

private:
    QCheckBox* m_box;
};

} // namespace

DatabaseSectionView::DatabaseSectionView(DiagnosticsStore& store, CofraStore& archive, QWidget* parent)
    : QWidget(parent), m_store(store), m_archive(archive)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addLayout(buildHeader());
    column->addLayout(buildStatGrid());
    column->addLayout(buildActions());
    column->addLayout(buildReportMode());

    column->addWidget(new DiagDivider(0.3));

    connect(&m_store, &DiagnosticsStore::cofraStatsChanged, this, &DatabaseSectionView::updateStats);
    updateStats();
}

// Header: symbol, title, refresh.
QLayout* DatabaseSectionView::buildHeader()
{
    const QColor green = DiagnosticsStyle::color(DiagnosticsStyle::lightGreen);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 6);
    header->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(DiagnosticsStyle::symbol(QStringLiteral("cylinder.split.1x2"), 11, green));
    header->addWidget(symbol);
    auto* title = new ui::Label(L10n::text(QStringLiteral("DATABASE")).toUpper(), DiagnosticsStyle::mono(10, QFont::DemiBold));
    title->setColor(green);
    header->addWidget(title);
    m_refresh = new PlainButton(QStringLiteral("arrow.clockwise"), QString());
    m_refresh->setSymbolSize(10);
    m_refresh->setToolTip(L10n::text(QStringLiteral("diag.db.refresh.help")));
    m_refresh->setAccessibleName(L10n::text(QStringLiteral("diag.db.refresh.help")));
    connect(m_refresh, &QAbstractButton::clicked, this, &DatabaseSectionView::refreshStats);
    header->addWidget(m_refresh);
    header->addStretch(1);
    return header;
}

// Statistics: four equal columns, six cells.
QLayout* DatabaseSectionView::buildStatGrid()
{
    const QColor green = DiagnosticsStyle::color(DiagnosticsStyle::lightGreen);
    const QColor blue = DiagnosticsStyle::color(DiagnosticsStyle::lightBlue);
    const QColor orange = DiagnosticsStyle::color(DiagnosticsStyle::orange);
    const QColor purple = DiagnosticsStyle::color(DiagnosticsStyle::lightPurple);
    const QColor grey = DiagnosticsStyle::color(DiagnosticsStyle::blueGrey);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 16, 10);
    grid->setSpacing(8);
    struct Cell {
        const char* key;
        const char* icon;
        QColor color;
    };
    const Cell cells[] = {
        { "diag.db.records", "tray.full", blue },
        { "diag.db.size", "internaldrive", green },
        { "diag.db.pinned", "pin.fill", purple },
        { "diag.db.apps", "square.grid.2x2", orange },
        { "diag.db.first", "calendar.badge.clock", grey },
        { "diag.db.last", "calendar", grey },
    };
    for (int i = 0; i < 6; ++i) {
        auto* cell = new DBStatCell(L10n::text(QString::fromLatin1(cells[i].key)), QString(),
            QString::fromLatin1(cells[i].icon), cells[i].color);
        m_cells << cell;
        grid->addWidget(cell, i / 4, i % 4);
    }
    for (int c = 0; c < 4; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    return grid;
}

// Actions.
QLayout* DatabaseSectionView::buildActions()
{
    const QColor green = DiagnosticsStyle::color(DiagnosticsStyle::lightGreen);
    const QColor blue = DiagnosticsStyle::color(DiagnosticsStyle::lightBlue);
    const QColor purple = DiagnosticsStyle::color(DiagnosticsStyle::lightPurple);
    const QColor grey = DiagnosticsStyle::color(DiagnosticsStyle::blueGrey);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 0, 16, 6);
    actions->setSpacing(8);
    struct ActionSpec {
        const char* key;
        const char* icon;
        QColor color;
        void (DatabaseSectionView::*run)();
    };
    const ActionSpec specs[] = {
        { "diag.db.verifyIntegrity", "checkmark.shield", green, &DatabaseSectionView::verifyIntegrity },
        { "diag.db.createBackup", "arrow.down.doc", blue, &DatabaseSectionView::createBackup },
        { "diag.report.copy", "doc.on.clipboard", purple, &DatabaseSectionView::copyReport },
        { "diag.export.data", "tablecells", blue, &DatabaseSectionView::showDataExport },
        { "diag.report.exportReport", "square.and.arrow.up", grey, &DatabaseSectionView::exportReport },
    };
    for (const ActionSpec& spec : specs) {
        auto* b = new DiagActionButton(L10n::text(QString::fromLatin1(spec.key)), QString::fromLatin1(spec.icon), spec.color);
        connect(b, &QAbstractButton::clicked, this, spec.run);
        m_buttons << b;
        actions->addWidget(b);
    }
    actions->addStretch(1);
    return actions;
}

// Report mode: the box that puts the notifications' content into reports, and the note on the
// safe mode.
QLayout* DatabaseSectionView::buildReportMode()
{
    const QColor grey = DiagnosticsStyle::color(DiagnosticsStyle::blueGrey);
    auto* mode = new QHBoxLayout;
    mode->setContentsMargins(16, 0, 16, 12);
    mode->setSpacing(8);
    m_includeContent = new ui::CheckBox;
    m_includeContent->setAccessibleName(L10n::text(QStringLiteral("diag.report.includeContent")));
    mode->addWidget(m_includeContent);
    mode->addWidget(new ToggleLabel(L10n::text(QStringLiteral("diag.report.includeContent")), m_includeContent));
    auto* note = new ui::Label(L10n::text(QStringLiteral("diag.report.safeNote")), ui::systemFont(10));
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    note->setColor(grey);
    mode->addWidget(note);
    mode->addStretch(1);
    return mode;
}

DatabaseSectionView::~DatabaseSectionView() = default;

QString DatabaseSectionView::defaultBackupFileName(const QDateTime& now)
{
    return QStringLiteral("Brindlecast_backup_") + DiagnosticsReport::fileStamp(now) + QStringLiteral(".db");
}

bool DatabaseSectionView::includeNotifContent() const { return m_includeContent->isChecked(); }

void DatabaseSectionView::setIncludeNotifContent(bool include) { m_includeContent->setChecked(include); }

void DatabaseSectionView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_appeared) {
        m_appeared = true;
        refreshStats();
    }
}

void DatabaseSectionView::updateStats()
{
    const CofraStats& s = m_store.cofraStats();
    const auto date = [](const std::optional<QDateTime>& dt) {
        return dt ? DiagnosticsReport::dateTimeText(*dt) : QStringLiteral("\u2014");
    };
    m_cells[0]->setValue(DiagnosticsReport::countText(s.totalCount));
    m_cells[1]->setValue(s.formattedSize());
    m_cells[2]->setValue(DiagnosticsReport::countText(s.pinnedCount));
    m_cells[3]->setValue(DiagnosticsReport::countText(s.distinctAppsCount));
    m_cells[4]->setValue(date(s.firstTimestamp));
    m_cells[5]->setValue(date(s.lastTimestamp));
}

void DatabaseSectionView::setFlag(Flag flag, bool on)
{
    switch (flag) {
    case Flag::integrity:
        m_isCheckingIntegrity = on;
        m_buttons[int(Action::verifyIntegrity)]->setLoading(on);
        break;
    case Flag::backup:
        m_isCreatingBackup = on;
        m_buttons[int(Action::createBackup)]->setLoading(on);
        break;
    case Flag::copyReport:
        m_isCopyingReport = on;
        m_buttons[int(Action::copyReport)]->setLoading(on);
        break;
    case Flag::exportReport:
        m_isExportingReport = on;
        m_buttons[int(Action::exportReport)]->setLoading(on);
        break;
    case Flag::exportSheet:
        m_showDataExportSheet = on;
        break;
    }
    emit busyChanged();
}

template <class Work, class Done>
void DatabaseSectionView::inBackground(Flag flag, Work work, Done done)
{
    QPointer<DatabaseSectionView> self(this);
    QPointer<DiagnosticsStore> store(&m_store);
    BackgroundPool::pool().start([flag, self, store, work = std::move(work), done = std::move(done)]() mutable {
        BackgroundPool::lowerCurrentThreadPriority();
        auto result = work();
        QMetaObject::invokeMethod(qApp,
            [flag, self, store, done = std::move(done), result = std::move(result)]() mutable {
                done(result, store);
                if (self)
                    self->setFlag(flag, false);
            },
            Qt::QueuedConnection);
    });
}

QString DatabaseSectionView::chooseLocation(const QString& titleKey, const QString& proposedName, const QString& confirmKey,
    const QString& failureKey, DiagnosticEntry::Category category)
{
    SaveRequest request;
    request.title = L10n::text(titleKey);
    request.proposedName = proposedName;
    request.acceptLabel = L10n::text(confirmKey);
    QPointer<DiagnosticsStore> store(&m_store);
    const SaveChoice choice = SavePanel::shared().choose(window(), request);
    if (choice.isRefused()) {
        logTo(store, L10n::format(failureKey, refusalReason(choice.refusal)), Level::warning, category);
    }
    return choice.path;
}

void DatabaseSectionView::refreshStats() { m_store.refreshCofraStats(); }

void DatabaseSectionView::verifyIntegrity()
{
    if (m_isCheckingIntegrity)
        return;
    setFlag(Flag::integrity, true);
    CofraStore* archive = &m_archive;
    inBackground(Flag::integrity, [archive] { return archive->integrityCheck(); },
        [](const QString& result, const QPointer<DiagnosticsStore>& store) {
            if (result == QLatin1String("ok"))
                logTo(store, L10n::text(QStringLiteral("diag.db.integrity.pass")), Level::success, Category::cofra);
            else
                logTo(store, L10n::format(QStringLiteral("diag.db.integrity.fail"), result), Level::warning, Category::cofra);
        });
}

void DatabaseSectionView::createBackup()
{
    if (m_isCreatingBackup)
        return;
    setFlag(Flag::backup, true);
    QPointer<DatabaseSectionView> self(this);
    const QString path = chooseLocation(QStringLiteral("diag.db.backup.panelTitle"), defaultBackupFileName(),
        QStringLiteral("diag.db.backup.saveBtn"), QStringLiteral("diag.db.backup.fail"), Category::cofra);
    if (!self)
        return;
    if (path.isEmpty()) {
        setFlag(Flag::backup, false);
        return;
    }
    CofraStore* archive = &m_archive;
    inBackground(Flag::backup, [archive, path] { return archive->backup(path); },
        [path](const BackupResult& result, const QPointer<DiagnosticsStore>& store) {
            if (!result.ok) {
                const QString why = result.refusal() != OwnFile::none ? refusalReason(result.refusal()) : result.error;
                logTo(store, L10n::format(QStringLiteral("diag.db.backup.fail"), why), Level::warning, Category::cofra);
                return;
            }
            logTo(store, L10n::format(QStringLiteral("diag.db.backup.success"), path), Level::success, Category::cofra);
            if (store)
                store->refreshCofraStats();
        });
}

void DatabaseSectionView::copyReport()
{
    if (m_isCopyingReport)
        return;
    setFlag(Flag::copyReport, true);
    // The statistics are read off the main thread; the report is built and copied on it.
    CofraStore* archive = &m_archive;
    const QString dbPath = m_archive.dbPath();
    inBackground(Flag::copyReport, [archive] { return archive->stats(); },
        [dbPath](const CofraStats& stats, const QPointer<DiagnosticsStore>& store) {
            if (!store)
                return;
            const QString report = DiagnosticsReport::buildCopyReport(DiagnosticsReport::probe(), stats,
                store->entries().mid(0, DiagnosticsReport::copyLogLines), dbPath);
            QApplication::clipboard()->setText(report);
            store->log(L10n::text(QStringLiteral("diag.report.copied")), Level::success, Category::system);
        });
}

void DatabaseSectionView::exportReport()
{
    if (m_isExportingReport)
        return;
    setFlag(Flag::exportReport, true);
    QPointer<DatabaseSectionView> self(this);
    const QString path = chooseLocation(QStringLiteral("diag.report.export.panelTitle"),
        DiagnosticsReport::defaultReportFileName(), QStringLiteral("diag.report.export.saveBtn"),
        QStringLiteral("diag.report.export.fail"), Category::system);
    if (!self)
        return;
    if (path.isEmpty()) {
        setFlag(Flag::exportReport, false);
        return;
    }
    // What the report shows of the program is taken here; the archive's statistics, the report
    // and the file are made off the main thread.
    const bool includeContent = includeNotifContent();
    DiagnosticsSnapshot snapshot;
    snapshot.entries = m_store.entries().mid(0, DiagnosticsReport::exportLogLines);
    snapshot.probes = DiagnosticsReport::probe();
    CofraStore* archive = &m_archive;
    struct Outcome {
        bool ok = false;
        QString error;
        OwnFile refused = OwnFile::none;
    };
    inBackground(
        Flag::exportReport,
        [archive, snapshot, includeContent, path]() mutable {
            snapshot.stats = archive->stats();
            const QString report = DiagnosticsReport::buildExportReport(snapshot, includeContent);
            PrivateFile file(path);
            Outcome outcome;
            outcome.ok = file.open() && file.append(report.toUtf8()) && file.commit();
            outcome.error = file.errorString();
            outcome.refused = file.refusal();
            return outcome;
        },
        [path](const Outcome& outcome, const QPointer<DiagnosticsStore>& store) {
            if (outcome.ok)
                logTo(store, L10n::format(QStringLiteral("diag.report.exported"), QFileInfo(path).fileName()), Level::success,
                    Category::system);
            else
                logTo(store,
                    L10n::format(QStringLiteral("diag.report.export.fail"),
                        outcome.refused != OwnFile::none ? refusalReason(outcome.refused) : outcome.error),
                    Level::warning, Category::system);
        });
}

void DatabaseSectionView::showDataExport()
{
    if (m_exportSheet)
        return;
    setFlag(Flag::exportSheet, true);
    // The first 500 notifications in the archive's order: pinned first, then newest first.
    m_exportSheet = openExportSheet(m_archive.fetch(exportLimit), [this] { closeDataExport(); }, this);
}

ExportOptionsSheet* DatabaseSectionView::dataExportSheet() const { return m_exportSheet.sheet(); }

void DatabaseSectionView::closeDataExport()
{
    setFlag(Flag::exportSheet, false);
    m_exportSheet.close();
}

} // namespace bc
