#pragma once
// The dates of the archive window and the diagnostics report: the day key that groups and selects
// days, the three display forms (full date, date with time, time) in the user's locale, and the
// translation of Unicode date patterns ("EEE d MMM") into Qt's own ("ddd d MMM"). Main thread
// only.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace bc {

class DateFormats {
public:
    // Day key "yyyy-MM-dd" of a moment: its calendar day in the zone, ASCII digits.
    static QString dayKey(const QDateTime& dt, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The day of a key written exactly "yyyy-MM-dd"; nullopt for anything else.
    static std::optional<QDate> parseDayKey(const QString& key);

    // Full date without time ("Saturday, March 7, 2026"), in the locale.
    static QString fullDate(const QDate& date, const QLocale& locale = QLocale());
    // Medium date and medium time ("Mar 7, 2026 9:05:00 AM"), in the zone and the locale.
    static QString dateTime(const QDateTime& dt, const QLocale& locale = QLocale(),
        const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Medium time ("9:05:00 AM").
    static QString time(const QDateTime& dt, const QLocale& locale = QLocale(),
        const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Title of a day group: the full date of a day key, or the text itself when it is no key.
    static QString dayTitle(const QString& key, const QLocale& locale = QLocale());

    // The Qt pattern for a Unicode date pattern: "EEE d MMM" -> "ddd d MMM", "a" -> "AP",
    // quoted text kept; letters Qt would read differently are quoted.
    static QString qtPattern(const QString& unicodePattern);
    // A moment formatted with a Unicode pattern in a locale and zone.
    static QString format(const QDateTime& dt, const QString& unicodePattern, const QLocale& locale,
        const QTimeZone& zone = QTimeZone::systemTimeZone());
    // First letter of every word upper case, the rest lower case ("sab 7 mar" -> "Sab 7 Mar").
    static QString capitalizeWords(const QString& text, const QLocale& locale);

    // The locale's medium date and medium time, as Qt patterns.
    static QString mediumDatePattern(const QLocale& locale);
    static QString mediumTimePattern(const QLocale& locale);
};

} // namespace bc
