#pragma once
// The title at the top of a help page.

#include "help/HelpText.h"

namespace bc {

class HelpTitle : public HelpText {
    Q_OBJECT
public:
    explicit HelpTitle(const QString& text, QWidget* parent = nullptr);
};

} // namespace bc
