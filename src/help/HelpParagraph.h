#pragma once
// A paragraph of a help page.

#include "help/HelpText.h"

namespace bc {

class HelpParagraph : public HelpText {
    Q_OBJECT
public:
    explicit HelpParagraph(const QString& text, QWidget* parent = nullptr);
};

} // namespace bc
