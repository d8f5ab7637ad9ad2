#pragma once
// Help page: selection mode, selecting by app or date, and deleting.

#include "help/HelpPage.h"

namespace bc {

class SelectDeleteSection : public HelpPage {
    Q_OBJECT
public:
    explicit SelectDeleteSection(QWidget* parent = nullptr);
};

} // namespace bc
