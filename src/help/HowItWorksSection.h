#pragma once
// Help page: how notifications are captured, by three layers that feed one archive.

#include "help/HelpPage.h"

namespace bc {

class HowItWorksSection : public HelpPage {
    Q_OBJECT
public:
    explicit HowItWorksSection(QWidget* parent = nullptr);
};

} // namespace bc
