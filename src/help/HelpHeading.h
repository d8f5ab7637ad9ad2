#pragma once
// A heading inside a help page.

#include "help/HelpText.h"

namespace bc {

class HelpHeading : public HelpText {
    Q_OBJECT
public:
    explicit HelpHeading(const QString& text, QWidget* parent = nullptr);
};

} // namespace bc
