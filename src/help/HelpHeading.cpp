/*
 * Primary-tinted headline text at full opacity, with 4 extra pixels above it.
 */
#include "help/HelpHeading.h"

namespace bc {

HelpHeading::HelpHeading(const QString& text, QWidget* parent)
    : HelpText(text, ui::headline(), ui::Tint::primary, 1.0, parent)
{
    setContentsMargins(0, 4, 0, 0);
}

} // namespace bc
