#pragma once
// The help window: every call opens a new, independent window at the first section, centred
// and in front; nothing keeps it, and closing it deletes it.

namespace bc {

void openHelpWindow();

} // namespace bc
