#pragma once
// Help page: tips for getting the most out of the archive.

#include "help/HelpPage.h"

namespace bc {

class TipsSection : public HelpPage {
    Q_OBJECT
public:
    explicit TipsSection(QWidget* parent = nullptr);
};

} // namespace bc
