#pragma once

#include "platform/SystemSettings.h"

#include <QList>

namespace bc {

// For tests: records the panes asked for; `canStart` false plays a desktop without a settings
// program.
class FakeSystemSettings final : public SystemSettings {
public:
    bool openPane(Pane pane) override
    {
        panes.append(pane);
        return canStart;
    }
    QList<Pane> panes;
    bool canStart = true;
};

} // namespace bc
