/*
 * Defines the three list groupings with their stored raw strings and localisation keys, in the
 * order allGroupModes returns them.
 */
#pragma once
// Grouping of the archive list.

#include <QList>
#include <QString>
#include <optional>

namespace bc {

enum class GroupMode { none, app, date };

inline QList<GroupMode> allGroupModes() { return { GroupMode::none, GroupMode::app, GroupMode::date }; }

inline QString rawValue(GroupMode mode)
{
    switch (mode) {
    case GroupMode::none: return QStringLiteral("none");
    case GroupMode::app: return QStringLiteral("app");
    case GroupMode::date: return QStringLiteral("date");
    }
    // Reached only for a value outside the three enumerators, which yields an empty string.
    return {};
}

// Localisation key of the mode's label.
inline QString titleKey(GroupMode mode)
{
    switch (mode) {
    case GroupMode::none: return QStringLiteral("toolbar.group.none");
    case GroupMode::app: return QStringLiteral("toolbar.group.byApp");
    case GroupMode::date: return QStringLiteral("toolbar.group.byDate");
    }
    return {};
}

// Matches case-sensitively against each raw value, so "App" or an empty string gives nullopt.
inline std::optional<GroupMode> groupModeFromRaw(const QString& raw)
{
    for (GroupMode m : allGroupModes())
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

} // namespace bc
