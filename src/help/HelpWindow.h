#pragma once
// The help window: a new one on every request.

namespace bc {

void openHelpWindow();

} // namespace bc
