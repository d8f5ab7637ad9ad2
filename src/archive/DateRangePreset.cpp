/*
 * Maps each date-range preset to its stored key, localized title and symbol name, and computes the
 * preset's start and end instants in local time; it also groups day keys by month and gives them
 * short labels. title builds its localization key from rawValue, so the two must agree. Ranges are
 * inclusive: closed periods end one second before the next day or month starts, open ones end at
 * now.
 */
#include "archive/DateRangePreset.h"

#include "platform/L10n.h"
#include "ui/DateFormats.h"

#include <QLocale>

namespace bc::dateRange {

// Seven presets in a fixed order, from the shortest recent span to the whole year.
QList<DateRangePreset> allPresets()
{
    return { DateRangePreset::today, DateRangePreset::yesterday, DateRangePreset::last7days,
        DateRangePreset::last30days, DateRangePreset::thisMonth, DateRangePreset::lastMonth,
        DateRangePreset::thisYear };
}

QString rawValue(DateRangePreset p)
{
    switch (p) {
    case DateRangePreset::today: return QStringLiteral("today");
    case DateRangePreset::yesterday: return QStringLiteral("yesterday");
    case DateRangePreset::last7days: return QStringLiteral("last7days");
    case DateRangePreset::last30days: return QStringLiteral("last30days");
    case DateRangePreset::thisMonth: return QStringLiteral("thisMonth");
    case DateRangePreset::lastMonth: return QStringLiteral("lastMonth");
    case DateRangePreset::thisYear: return QStringLiteral("thisYear");
    }
    // Reached only for a value outside the enum, which gets an empty string; symbol and range fall
    // back the same way.
    return {};
}

// last7days, for instance, is looked up under the key datePreset.last7days.
QString title(DateRangePreset p) { return L10n::text(QStringLiteral("datePreset.") + rawValue(p)); }

QString symbol(DateRangePreset p)
{
    switch (p) {
    case DateRangePreset::today: return QStringLiteral("sun.max");
    case DateRangePreset::yesterday: return QStringLiteral("moon");
    case DateRangePreset::last7days: return QStringLiteral("7.circle");
    case DateRangePreset::last30days: return QStringLiteral("30.circle");
    case DateRangePreset::thisMonth: return QStringLiteral("calendar");
    case DateRangePreset::lastMonth: return QStringLiteral("calendar.badge.minus");
    case DateRangePreset::thisYear: return QStringLiteral("calendar.badge.clock");
    }
    return {};
}

std::pair<QDateTime, QDateTime> range(DateRangePreset p, const QDateTime& nowAny)
{
    // Converting to local time first makes day and month boundaries follow the user's calendar,
    // whatever time zone the caller passed.
    const QDateTime now = nowAny.toLocalTime();
    const QDate today = now.date();
    auto startOf = [](const QDate& d) { return d.startOfDay(); };
    const QDateTime sod = startOf(today);
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (p) {
    case DateRangePreset::today:
        return { sod, now };
    case DateRangePreset::yesterday:
        // Called on the 15th at 10:00, this gives the 14th from 00:00 to 23:59:59.
        return { startOf(today.addDays(-1)), sod.addSecs(-1) };
    case DateRangePreset::last7days:
        // Starts at midnight seven days back, so seven full days plus today so far.
        return { startOf(today.addDays(-7)), now };
    case DateRangePreset::last30days:
        return { startOf(today.addDays(-30)), now };
    case DateRangePreset::thisMonth:
        return { startOf(firstOfMonth), now };
    case DateRangePreset::lastMonth:
        // Called in March, this gives 1 February 00:00 to the last second of February; in January,
        // addMonths reaches December of the previous year.
        return { startOf(firstOfMonth.addMonths(-1)), startOf(firstOfMonth).addSecs(-1) };
    case DateRangePreset::thisYear:
        return { startOf(QDate(today.year(), 1, 1)), now };
    }
    return { now, now };
}

QList<MonthGroup> groupDaysByMonth(const QStringList& dayKeys)
{
    QList<MonthGroup> out;
    // Keys that fail to parse are skipped. Only adjacent keys of the same month share a group, so
    // unsorted input can give one month two groups.
    for (const QString& key : dayKeys) {
        const auto date = DateFormats::parseDayKey(key);
        if (!date)
            continue;
        // The user's locale, as every date of the window.
        const QLocale locale;
        const QString month = DateFormats::capitalizeWords(
            DateFormats::format(date->startOfDay(), QStringLiteral("MMMM yyyy"), locale), locale);
        if (!out.isEmpty() && out.last().month == month)
            out.last().days.append(key);
        else
            out.append(MonthGroup { month, { key } });
    }
    return out;
}

QString shortDayLabel(const QString& dayKey)
{
    const auto date = DateFormats::parseDayKey(dayKey);
    // An unparseable key is shown as it is.
    if (!date)
        return dayKey;
    const QLocale locale;
    return DateFormats::capitalizeWords(DateFormats::format(date->startOfDay(), QStringLiteral("EEE d MMM"), locale), locale);
}

} // namespace bc::dateRange
