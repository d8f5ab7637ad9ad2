/*
 * Defines three severity levels for a known limitation and maps each one to the symbol name and
 * tint its card is drawn with. Both mappings switch over the same three values.
 */
#pragma once
// How much a known limitation matters, with the mark its card shows.

#include "ui/Ui.h"

#include <QString>

namespace bc {

enum class LimitationSeverity { important, minor, info };

inline QString symbol(LimitationSeverity severity)
{
    switch (severity) {
    case LimitationSeverity::important: return QStringLiteral("exclamationmark.triangle.fill");
    case LimitationSeverity::minor: return QStringLiteral("exclamationmark.circle");
    case LimitationSeverity::info: return QStringLiteral("info.circle");
    }
    // Only a value outside the three enumerators gets here, and it yields an empty symbol name.
    return {};
}

inline ui::Tint tint(LimitationSeverity severity)
{
    switch (severity) {
    case LimitationSeverity::important: return ui::Tint::orange;
    case LimitationSeverity::minor: return ui::Tint::yellow;
    case LimitationSeverity::info: return ui::Tint::blue;
    }
    return ui::Tint::blue;
}

} // namespace bc
