#pragma once
// The bar that replaces the search row and toolbar in selection mode: cancel, select by app,
// by date (popover), select or deselect all, the selected count, delete selected and delete all.
// Confirmations are the window's; this bar only raises the model's flags.

#include "archive/DateSelectionPopover.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;

namespace bc {

class ArchiveWindowState;
class DateSelectionPopover;
class PlainButton;

class SelectionBar : public QWidget {
    Q_OBJECT
public:
    SelectionBar(ArchiveWindowState& model, QWidget* parent = nullptr);
    ~SelectionBar() override;

    PlainButton* cancelButton() const { return m_cancel; }
    PlainButton* byAppButton() const { return m_byApp; }
    PlainButton* byDateButton() const { return m_byDate; }
    PlainButton* selectAllButton() const { return m_selectAll; }
    PlainButton* deleteSelectedButton() const { return m_deleteSelected; }
    PlainButton* deleteAllButton() const { return m_deleteAll; }
    QLabel* countLabel() const { return m_count; }
    QMenu* appMenu() const { return m_appMenu; }
    DateSelectionPopover* popover() const { return m_popover; }

    // Every listed row is selected (also when nothing is listed).
    // Selects every listed row, or empties the selection when all of them are selected.
    void toggleSelectAll();

public slots:
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildAppMenu();
    void syncPopover();

    ArchiveWindowState& m_model;
    PlainButton* m_cancel;
    PlainButton* m_byApp;
    PlainButton* m_byDate;
    PlainButton* m_selectAll;
    PlainButton* m_deleteSelected;
    PlainButton* m_deleteAll;
    QLabel* m_count;
    QMenu* m_appMenu;
    QPointer<DateSelectionPopover> m_popover;
};

} // namespace bc
