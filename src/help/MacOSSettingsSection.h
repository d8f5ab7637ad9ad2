#pragma once
// Help page: the system settings that decide what can be captured.

#include "help/HelpPage.h"

namespace bc {

class MacOSSettingsSection : public HelpPage {
    Q_OBJECT
public:
    explicit MacOSSettingsSection(QWidget* parent = nullptr);
};

} // namespace bc
