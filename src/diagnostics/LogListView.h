#pragma once
// The live log's list: painted rows (LogRow), the empty state when no entry passes the filter,
// and a reading position that stays where it is when new entries arrive above it. Selected rows
// can be copied (Ctrl+C or the context menu) as their messages.

#include <QListView>

namespace bc {

class DiagnosticsLogModel;
class LogRow;

class LogListView : public QListView {
    Q_OBJECT
public:
    explicit LogListView(DiagnosticsLogModel& model, QWidget* parent = nullptr);

    // The messages of the selected rows, in list order, one per line.
    QString selectedMessages() const;
    void copySelection() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    void paintEmptyState();

    DiagnosticsLogModel& m_model;
    LogRow* m_row;
};

} // namespace bc
