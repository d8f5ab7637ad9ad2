/*
 * Sets up a HelpText in bold system font of size 17, with 4 px of margin below it.
 */
#include "help/HelpTitle.h"

namespace bc {

HelpTitle::HelpTitle(const QString& text, QWidget* parent)
    : HelpText(text, ui::systemFont(17, QFont::Bold), ui::Tint::primary, 1.0, parent)
{
    setContentsMargins(0, 0, 0, 4);
}

} // namespace bc
