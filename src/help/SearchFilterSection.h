#pragma once
// Help page: search, the app filter, sort and grouping modes, and the result count.

#include "help/HelpPage.h"

namespace bc {

class SearchFilterSection : public HelpPage {
    Q_OBJECT
public:
    explicit SearchFilterSection(QWidget* parent = nullptr);
};

} // namespace bc
