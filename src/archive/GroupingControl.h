#pragma once
// The segmented control of the toolbar that picks the grouping: one segment per mode, the
// current one tinted with the accent colour.

#include "archive/GroupMode.h"
#include "ui/SegmentedControl.h"

namespace bc {

class GroupingControl : public ui::SegmentedControl {
    Q_OBJECT
public:
    explicit GroupingControl(QWidget* parent = nullptr);
    GroupMode mode() const { return m_mode; }
    void setMode(GroupMode mode);
    QRect segmentRect(GroupMode mode) const { return ui::SegmentedControl::segmentRect(int(mode)); }

signals:
    void modeClicked(bc::GroupMode mode);

private:
    GroupMode m_mode = GroupMode::none;
};

} // namespace bc
