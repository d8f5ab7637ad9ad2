#pragma once
// Help page: the archive window, its rows, clicks, keys and context menu.

#include "help/HelpPage.h"

namespace bc {

class TheCofraSection : public HelpPage {
    Q_OBJECT
public:
    explicit TheCofraSection(QWidget* parent = nullptr);
};

} // namespace bc
