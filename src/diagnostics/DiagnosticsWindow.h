#pragma once
// The diagnostics window: one per program, found again by its title.

namespace bc {

// Brings the window titled "Brindlecast Diagnostics" forward, building it when none exists.
void openDiagnosticsWindow();

} // namespace bc
