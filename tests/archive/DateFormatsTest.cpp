/*
 * Checks the date helpers of the archive window against fixed expected strings. It covers four
 * areas: turning Unicode date patterns into Qt format strings, formatting and word capitalisation
 * in a locale, the yyyy-MM-dd day key that names a calendar day in a given zone together with its
 * strict parser, and the locale display forms for dates, times and day titles. Every case uses 7
 * March 2026, a Saturday, so the expected text follows Qt's locale data for that date.
 */
#include "ui/DateFormats.h"

#include <gtest/gtest.h>

using bc::DateFormats;

TEST(DateFormats, TranslatesUnicodePatterns)
{
    // Each case pairs a Unicode pattern with the Qt pattern expected. E becomes d (ddd, dddd),
    // standalone L becomes M, y becomes yyyy, and a becomes AP. zzz becomes t, because Qt reads
    // zzz as milliseconds. Quoted text passes through with its doubled quote kept. A letter Qt has
    // no meaning for, such as G, is wrapped in quotes so it prints literally.
    const struct {
        const char* unicode;
        const char* qt;
    } cases[] = {
        { "yyyy-MM-dd", "yyyy-MM-dd" },
        { "EEE d MMM", "ddd d MMM" },
        { "EEEE d MMMM", "dddd d MMMM" },
        { "MMMM yyyy", "MMMM yyyy" },
        { "LLLL y", "MMMM yyyy" },
        { "h:mm a", "h:mm AP" },
        { "HH:mm:ss zzz", "HH:mm:ss t" },
        { "d 'of' MMMM", "d 'of' MMMM" },
        { "h 'o''clock'", "h 'o''clock'" },
        { "GGG yy", "'GGG' yy" },
    };
    // Streaming the source pattern after the check names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(DateFormats::qtPattern(QString::fromLatin1(c.unicode)), QString::fromLatin1(c.qt)) << c.unicode;
}

TEST(DateFormats, FormatsWithUnicodePatternsInALocale)
{
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime saturday(QDate(2026, 3, 7), QTime(9, 5), utc);
    const QLocale itCH(QStringLiteral("it_CH"));
    // format writes the locale's own casing, and capitalizeWords is applied afterwards. The
    // expected Sab 7 Mar therefore shows that the first letter of each word is raised.
    EXPECT_EQ(DateFormats::capitalizeWords(DateFormats::format(saturday, QStringLiteral("EEE d MMM"), itCH, utc), itCH),
        QStringLiteral("Sab 7 Mar"));
    EXPECT_EQ(DateFormats::capitalizeWords(DateFormats::format(saturday, QStringLiteral("MMMM yyyy"), itCH, utc), itCH),
        QStringLiteral("Marzo 2026"));
    const QLocale enUS(QStringLiteral("en_US"));
    // The quoted at stays literal and h:mm a gives a 12-hour clock with a marker, so 09:05 prints
    // as 9:05 AM.
    EXPECT_EQ(DateFormats::format(saturday, QStringLiteral("EEEE, MMM d 'at' h:mm a"), enUS, utc),
        QStringLiteral("Saturday, Mar 7 at 9:05 AM"));
}

TEST(DateFormats, DayKeyIsTheLocalDayWithAsciiDigits)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // 23:30 UTC on the 7th is already the 8th in Berlin.
    const QDateTime lateUtc(QDate(2026, 3, 7), QTime(23, 30), QTimeZone::utc());
    // dayKey converts to the given zone before taking the date. 23:30 UTC plus Berlin's one-hour
    // winter offset is 00:30 on the 8th, while in UTC the same instant keeps the 7th.
    EXPECT_EQ(DateFormats::dayKey(lateUtc, berlin), QStringLiteral("2026-03-08"));
    EXPECT_EQ(DateFormats::dayKey(lateUtc, QTimeZone::utc()), QStringLiteral("2026-03-07"));
    EXPECT_EQ(DateFormats::parseDayKey(QStringLiteral("2026-03-07")), QDate(2026, 3, 7));
    // parseDayKey gives an empty result for five kinds of input: empty text, text that is no date,
    // unpadded month and day, an impossible day such as 30 February, and full-width digits in
    // place of ASCII ones.
    for (const char* bad : { "", "abc", "2026-3-7", "2026-02-30", "２０２６-03-07" })
        EXPECT_FALSE(DateFormats::parseDayKey(QString::fromUtf8(bad))) << bad;
}

TEST(DateFormats, DisplayFormsInTheLocale)
{
    const QLocale enUS(QStringLiteral("en_US"));
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime t(QDate(2026, 3, 7), QTime(21, 5, 9), utc);
    EXPECT_EQ(DateFormats::fullDate(QDate(2026, 3, 7), enUS), QStringLiteral("Saturday, March 7, 2026"));
    EXPECT_EQ(DateFormats::time(t, enUS, utc), QStringLiteral("9:05:09 PM"));
    EXPECT_EQ(DateFormats::dateTime(t, enUS, utc), QStringLiteral("Mar 7, 2026 9:05:09 PM"));
    const QLocale deDE(QStringLiteral("de_DE"));
    EXPECT_EQ(DateFormats::time(t, deDE, utc), QStringLiteral("21:05:09"));
    // The de_DE date-time form carries no weekday name, so the German name of Saturday must not
    // appear in it.
    EXPECT_FALSE(DateFormats::dateTime(t, deDE, utc).contains(QStringLiteral("Samstag")));
    // A day title of something that is no key is the text itself.
    EXPECT_EQ(DateFormats::dayTitle(QString(), enUS), QString());
    EXPECT_EQ(DateFormats::dayTitle(QStringLiteral("abc"), enUS), QStringLiteral("abc"));
    // A valid key is titled with the same long form that fullDate gives for that date.
    EXPECT_EQ(DateFormats::dayTitle(QStringLiteral("2026-03-07"), enUS), QStringLiteral("Saturday, March 7, 2026"));
}
