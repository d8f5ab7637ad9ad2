#pragma once
// The diagnostics window's content: a header with the count of captured notifications and Clear,
// the status cards with the poll countdown, the database section, and the live log with its
// category pills and text filter. Everything follows the diagnostics store's signals (the
// countdown too: its timer is the store's); the view's one timer is the step clock of the
// header's pulse and the ring's movements. The filters live as long as the view.

#include "store/DiagnosticEntry.h"

#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace bc {

class CofraStore;
class DatabaseSectionView;
class DiagnosticsLogModel;
class DiagnosticsStore;
class FilterPill;
class LogListView;
class PlainButton;
class PollCard;
class PulsingSymbol;
class StatusCard;
class StepClock;

class DiagnosticsView : public QWidget {
    Q_OBJECT
public:
    using Category = DiagnosticEntry::Category;

    DiagnosticsView(DiagnosticsStore& store, CofraStore& archive, QWidget* parent = nullptr);
    ~DiagnosticsView() override;

    std::optional<Category> selectedCategory() const;
    // What a click on a pill does: the "All" pill clears the filter (nullopt); a category's pill
    // selects it, or clears the filter when it is the selected one already.
    void pillClicked(std::optional<Category> category);
    QString searchText() const;
    // The entries the log shows.
    const QList<DiagnosticEntry>& filteredEntries() const;
    // Empties the store's log and nothing else.
    void clearLog();

    // The third card's value: "1234 total · cursor 987".
    static QString recordsText(qint64 recordCount, qint64 cursor);

    // Parts a user reaches, for tests.
    QLineEdit* filterField() const { return m_filter; }
    FilterPill* allPill() const { return m_allPill; }
    FilterPill* pill(Category category) const;
    QLabel* countLabel() const { return m_count; }
    QLabel* capturedLabel() const { return m_captured; }
    PlainButton* clearButton() const { return m_clear; }
    LogListView* logList() const { return m_list; }
    QList<StatusCard*> statusCards() const { return m_cards; }
    PollCard* pollCard() const { return m_pollCard; }
    PulsingSymbol* antenna() const { return m_antenna; }
    DatabaseSectionView* databaseSection() const { return m_database; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildHeader();
    QWidget* buildStatusRow();
    QWidget* buildToolbar();
    void updatePills();
    void updateCount();
    void updateCaptured();

    DiagnosticsStore& m_store;
    DiagnosticsLogModel* m_model;
    // The steps of the header's pulse and the countdown ring.
    StepClock* m_steps;
    PulsingSymbol* m_antenna = nullptr;
    QLabel* m_captured = nullptr;
    PlainButton* m_clear = nullptr;
    QList<StatusCard*> m_cards;
    PollCard* m_pollCard = nullptr;
    DatabaseSectionView* m_database = nullptr;
    QLineEdit* m_filter = nullptr;
    FilterPill* m_allPill = nullptr;
    QList<FilterPill*> m_pills;
    QLabel* m_count = nullptr;
    LogListView* m_list = nullptr;
};

} // namespace bc
