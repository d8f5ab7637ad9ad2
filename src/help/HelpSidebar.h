#pragma once
// The help window's sidebar: one row per help section, its symbol and title. Exactly one row is
// always selected: clicks beside the rows and Ctrl-clicks on the selected row change nothing.

#include "help/HelpSection.h"

#include <QListWidget>

namespace bc {

class HelpSidebar : public QListWidget {
    Q_OBJECT
public:
    explicit HelpSidebar(QWidget* parent = nullptr);

    HelpSection section(int row) const;
    int row(HelpSection section) const;
    void select(HelpSection section);

signals:
    void sectionChosen(HelpSection section);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    bool event(QEvent* e) override;

private:
    void applyColours();
};

} // namespace bc
