#pragma once
// Help page: the tray item, its badge and its menu.

#include "help/HelpPage.h"

namespace bc {

class MenuBarSection : public HelpPage {
    Q_OBJECT
public:
    explicit MenuBarSection(QWidget* parent = nullptr);
};

} // namespace bc
