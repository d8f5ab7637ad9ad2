#pragma once
// The seven quick periods of the date selection and the day-list helpers of its popover.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace bc {

enum class DateRangePreset { today, yesterday, last7days, last30days, thisMonth, lastMonth, thisYear };

struct MonthGroup {
    QString month;
    QStringList days;
    bool operator==(const MonthGroup&) const = default;
};

namespace dateRange {

QList<DateRangePreset> allPresets();
QString rawValue(DateRangePreset p);
// Localised title ("datePreset.<raw value>").
QString title(DateRangePreset p);
// Symbol shown in the popover row.
QString symbol(DateRangePreset p);
// Start and end (both included) of the period, at the moment `now`, in local calendar steps.
std::pair<QDateTime, QDateTime> range(DateRangePreset p, const QDateTime& now);

// Consecutive day keys of the same month share a group, titled with the month and year in the
// user's locale ("March 2026"); unreadable keys are skipped.
QList<MonthGroup> groupDaysByMonth(const QStringList& dayKeys);
// Short label of a day key in the user's locale ("Sat 7 Mar"), or the text itself when it is no
// day key.
QString shortDayLabel(const QString& dayKey);

} // namespace dateRange

} // namespace bc
