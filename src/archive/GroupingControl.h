#pragma once
// The segmented control of the toolbar that picks the grouping: one segment per mode, the
// current one tinted with the accent colour.

#include "archive/GroupMode.h"

#include <QWidget>

namespace bc {

class GroupingControl : public QWidget {
    Q_OBJECT
public:
    explicit GroupingControl(QWidget* parent = nullptr);
    GroupMode mode() const { return m_mode; }
    void setMode(GroupMode mode);
    QRect segmentRect(GroupMode mode) const;
    QSize sizeHint() const override;

signals:
    void modeClicked(bc::GroupMode mode);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QList<QRect> segments() const;
    GroupMode m_mode = GroupMode::none;
    int m_hover = -1;
};

} // namespace bc
