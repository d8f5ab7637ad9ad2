#pragma once
// The end-user agreement: one fixed plain text, not localised, shown by the onboarding and the
// help window alike.

#include <QString>

namespace bc {

QString agreementText();

} // namespace bc
