#pragma once
// Help page: the preferences window, tab by tab.

#include "help/HelpPage.h"

namespace bc {

class PreferencesHelpSection : public HelpPage {
    Q_OBJECT
public:
    explicit PreferencesHelpSection(QWidget* parent = nullptr);
};

} // namespace bc
