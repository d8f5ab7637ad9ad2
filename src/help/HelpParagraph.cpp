/*
 * Body text in the primary tint at 0.85 opacity.
 */
#include "help/HelpParagraph.h"

namespace bc {

HelpParagraph::HelpParagraph(const QString& text, QWidget* parent)
    : HelpText(text, ui::body(), ui::Tint::primary, 0.85, parent)
{
}

} // namespace bc
