#pragma once
// Order of the archive list.

#include <QList>
#include <QString>
#include <optional>

namespace bc {

enum class SortMode { newest, oldest, app };

inline QList<SortMode> allSortModes() { return { SortMode::newest, SortMode::oldest, SortMode::app }; }

inline QString rawValue(SortMode mode)
{
    switch (mode) {
    case SortMode::newest: return QStringLiteral("newest");
    case SortMode::oldest: return QStringLiteral("oldest");
    case SortMode::app: return QStringLiteral("app");
    }
    return {};
}

// Localisation key of the mode's label.
inline QString titleKey(SortMode mode)
{
    switch (mode) {
    case SortMode::newest: return QStringLiteral("toolbar.sort.newest");
    case SortMode::oldest: return QStringLiteral("toolbar.sort.oldest");
    case SortMode::app: return QStringLiteral("toolbar.sort.appAZ");
    }
    return {};
}

inline std::optional<SortMode> sortModeFromRaw(const QString& raw)
{
    for (SortMode m : allSortModes())
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

} // namespace bc
