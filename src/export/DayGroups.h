#pragma once
// The text and PDF reports list their rows by day: one pass that puts each row into the group of
// its day key (a new group for a new key), then one sort of the groups, newest day first. Rows
// keep the order they were given in within their day.

#include "export/ExportDates.h"

#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>

namespace bc {

struct DayGroup {
    QString key;               // "yyyy-MM-dd"
    QList<qsizetype> indices;  // positions of the day's rows in the list given
};

class DayGroups {
public:
    // Rows are anything with a `timestamp`.
    template <class Row>
    static QList<DayGroup> of(const QList<Row>& rows, ExportDates& dates)
    {
        QList<DayGroup> groups;
        QHash<QString, qsizetype> place;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString key = dates.dayKey(rows.at(i).timestamp);
            auto it = place.constFind(key);
            if (it == place.constEnd()) {
                place.insert(key, groups.size());
                groups.append({ key, { i } });
            } else {
                groups[*it].indices.append(i);
            }
        }
        std::stable_sort(groups.begin(), groups.end(), [](const DayGroup& a, const DayGroup& b) { return a.key > b.key; });
        return groups;
    }

    // "1 notification", "12 notifications": how both reports count a day's rows (and the text
    // report its total), in English whatever the locale.
    static QString countText(qsizetype n)
    {
        return QString::number(n) + (n == 1 ? QStringLiteral(" notification") : QStringLiteral(" notifications"));
    }
};

} // namespace bc
