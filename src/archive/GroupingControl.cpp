/*
 * Shows one segment per grouping in allGroupModes order, so a segment index equals int(mode); a
 * click only emits modeClicked, and the highlighted mode changes only when the owner calls
 * setMode.
 */
#include "archive/GroupingControl.h"

#include "platform/L10n.h"
#include "ui/ViewStyle.h"

namespace bc {

namespace {

QStringList modeTitles()
{
    QStringList out;
    for (GroupMode m : allGroupModes())
        out << L10n::text(titleKey(m));
    return out;
}

} // namespace

GroupingControl::GroupingControl(QWidget* parent)
    : ui::SegmentedControl(modeTitles(), ViewStyle::px(1), parent)
{
    setObjectName(QStringLiteral("groupingControl"));
    setCurrentIndex(int(m_mode));
    connect(this, &ui::SegmentedControl::segmentClicked, this,
        [this](int index) { emit modeClicked(allGroupModes().at(index)); });
}

void GroupingControl::setMode(GroupMode mode)
{
    m_mode = mode;
    setCurrentIndex(int(mode));
}

} // namespace bc
