#pragma once
// The diagnostics window: one per program, found again by its title and never kept elsewhere.

#include <QString>

class QWidget;

namespace bc {

// "Brindlecast Diagnostics".
QString diagnosticsWindowTitle();

// Brings the window titled "Brindlecast Diagnostics" forward, building it when none exists.
void openDiagnosticsWindow();

// The open diagnostics window, or null.
QWidget* findDiagnosticsWindow();

} // namespace bc
