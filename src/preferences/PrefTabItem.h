#pragma once
// One item of the preferences window's tab bar: the tab's symbol over its title, tinted with the
// accent colour and on a faint highlight while its tab is the selected one. The whole item is
// the click target.

#include "preferences/PrefTab.h"

#include <QAbstractButton>

namespace bc {

class PrefTabItem : public QAbstractButton {
    Q_OBJECT
public:
    explicit PrefTabItem(PrefTab tab, QWidget* parent = nullptr);

    PrefTab tab() const { return m_tab; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void focusInEvent(QFocusEvent* e) override;

private:
    PrefTab m_tab;
    bool m_selected = false;
    // The focus ring shows only when the keyboard brought the focus here.
    bool m_keyboardFocus = false;
};

} // namespace bc
