#pragma once
// The help window's way to the privacy notice: asks the application delegate to open it (a new
// notice replaces one that is open). Does nothing when the program has no delegate.

namespace bc::help {

void reviewPrivacyNotice();

} // namespace bc::help
