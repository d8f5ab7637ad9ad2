#pragma once
// Help page: the diagnostics window.

#include "help/HelpPage.h"

namespace bc {

class DiagnosticsHelpSection : public HelpPage {
    Q_OBJECT
public:
    explicit DiagnosticsHelpSection(QWidget* parent = nullptr);
};

} // namespace bc
