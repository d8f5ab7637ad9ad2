#pragma once
// The rows and the two stateless pages of the onboarding (welcome, privacy summary).

#include "ui/PageParts.h"

namespace bc {

// The privacy summary's rows look like the feature rows.
class PrivacySummaryRow : public FeatureRow {
    Q_OBJECT
public:
    using FeatureRow::FeatureRow;
};

QWidget* welcomePage();
QWidget* privacyPage();

} // namespace bc
