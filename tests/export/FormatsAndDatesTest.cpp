// Export formats, proposed file names, CSV quoting and the dates the files are written with.

#include "ExportTestUtil.h"

#include "export/CsvWriter.h"
#include "export/ExportDates.h"
#include "export/ExportFormat.h"
#include "export/ExportManager.h"

#include <gtest/gtest.h>
#include <random>

using namespace bc;
using bcexport::at;

TEST(ExportFormat, RawValuesNamesAndOrder)
{
    ASSERT_EQ(ExportFormats::all().size(), 3u);
    EXPECT_EQ(ExportFormats::all()[0], ExportFormat::txt);
    EXPECT_EQ(ExportFormats::all()[1], ExportFormat::csv);
    EXPECT_EQ(ExportFormats::all()[2], ExportFormat::pdf);
    EXPECT_EQ(ExportFormats::rawValue(ExportFormat::txt), "Text");
    EXPECT_EQ(ExportFormats::rawValue(ExportFormat::csv), "CSV");
    EXPECT_EQ(ExportFormats::rawValue(ExportFormat::pdf), "PDF Report");
    EXPECT_EQ(ExportFormats::fileExtension(ExportFormat::txt), "txt");
    EXPECT_EQ(ExportFormats::fileExtension(ExportFormat::csv), "csv");
    EXPECT_EQ(ExportFormats::fileExtension(ExportFormat::pdf), "pdf");

    EXPECT_EQ(ExportFormats::fromRawValue("PDF Report"), ExportFormat::pdf);
    EXPECT_EQ(ExportFormats::fromRawValue("Text"), ExportFormat::txt);
    for (const char* wrong : { "pdf", "PDF report", "csv", "text", "CSV ", "", "txt" })
        EXPECT_FALSE(ExportFormats::fromRawValue(QString::fromUtf8(wrong)).has_value()) << wrong;
}

TEST(ExportManager, ProposedNamesUseTheDayInTheUsersLocale)
{
    const QDate day(2026, 3, 5);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(ExportManager::defaultFileName(ExportFormat::csv, day, us), "Brindlecast_2026-03-05.csv");
    EXPECT_EQ(ExportManager::defaultFileName(ExportFormat::txt, day, us), "Brindlecast_2026-03-05.txt");
    EXPECT_EQ(ExportManager::defaultFileName(ExportFormat::pdf, day, us), "Brindlecast_2026-03-05.pdf");
    // A locale with its own digits writes them.
    const QString arabic = ExportManager::defaultFileName(ExportFormat::csv, day, QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(arabic, QStringLiteral("Brindlecast_") + QLocale(QLocale::Arabic, QLocale::Egypt).toString(day, "yyyy-MM-dd") + ".csv");
    EXPECT_NE(arabic, "Brindlecast_2026-03-05.csv");
    // Without arguments: today.
    EXPECT_EQ(ExportManager::defaultFileName(ExportFormat::csv),
        "Brindlecast_" + QLocale().toString(QDate::currentDate(), "yyyy-MM-dd") + ".csv");
}

TEST(ExportManager, CsvEscapeQuotesOnlyWhatBreaksTheFormat)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "plain", "plain" },
        { "", "" },
        { "a;b", "\"a;b\"" },
        { "say \"hi\"", "\"say \"\"hi\"\"\"" },
        { "\"\"", "\"\"\"\"\"\"" },
        { "line\nbreak", "\"line\nbreak\"" },
        { "carriage\rreturn", "\"carriage\rreturn\"" },
        { "comma, only", "comma, only" },
        { "\ttab and  spaces ", "\ttab and  spaces " },
        { "=SUM(A1:A2)", "=SUM(A1:A2)" }, // no formula escaping: the plain value is kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportManager::csvEscape(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The fast day keys and times must be what the locale writes for "yyyy-MM-dd" and "HH:mm:ss" in
// the zone, across transitions of daylight-saving time, odd offsets and other digits.
TEST(ExportDates, MatchTheLocaleAcrossZonesTransitionsAndDigits)
{
    const char* zones[] = { "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu",
        "Pacific/Chatham", "UTC", "America/St_Johns", "Pacific/Apia" };
    const QLocale locales[] = { QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran),
        QLocale(QLocale::Hindi, QLocale::India), QLocale(QLocale::Bengali, QLocale::Bangladesh) };
    std::mt19937_64 rng(7);
    // 1995 to 2035, plus the seconds around every transition of each zone in 2024 to 2026.
    std::uniform_int_distribution<qint64> pick(788918400000LL, 2051222400000LL);
    for (const char* zoneId : zones) {
        const QTimeZone zone(zoneId);
        ASSERT_TRUE(zone.isValid()) << zoneId;
        QList<qint64> moments;
        for (int i = 0; i < 400; ++i)
            moments << pick(rng);
        for (const auto& t : zone.transitions(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()),
                 QDateTime(QDate(2026, 12, 31), QTime(0, 0), QTimeZone::utc())))
            for (qint64 d : { -1001LL, -1LL, 0LL, 1LL, 999LL, 3600000LL })
                moments << t.atUtc.toMSecsSinceEpoch() + d;
        std::sort(moments.begin(), moments.end()); // in order and shuffled: the cache must follow both
        // Moments in UTC, and in local time as the archive reads them (with the zone as the
        // process's own).
        bctest::ScopedTimeZone processZone(zoneId);
        for (bool shuffled : { false, true }) {
            if (shuffled)
                std::shuffle(moments.begin(), moments.end(), rng);
            for (const QLocale& locale : locales) {
                ExportDates dates(locale, zone);
                for (qint64 ms : moments) {
                    const QDateTime moment = shuffled ? QDateTime::fromMSecsSinceEpoch(ms)
                                                      : QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
                    const QDateTime local = moment.toTimeZone(zone);
                    ASSERT_EQ(dates.dayKey(moment), locale.toString(local, "yyyy-MM-dd"))
                        << zoneId << " " << ms << " " << locale.name().toStdString();
                    ASSERT_EQ(dates.timeOfDay(moment), locale.toString(local, "HH:mm:ss"))
                        << zoneId << " " << ms << " " << locale.name().toStdString();
                }
            }
        }
    }
}

TEST(ExportDates, GenerationStampsAreEnglishWhateverTheLocale)
{
    ExportDates dates(QLocale(QLocale::German, QLocale::Germany), QTimeZone("Europe/Berlin"));
    const QDateTime moment = at(2026, 3, 5, 14, 7, 9);
    EXPECT_EQ(dates.textReportStamp(moment), "2026-03-05 14:07:09");
    EXPECT_EQ(dates.pdfReportStamp(moment), "5 March 2026, 14:07");
    ExportDates arabic(QLocale(QLocale::Arabic, QLocale::Egypt), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(arabic.pdfReportStamp(moment), "5 March 2026, 14:07");
    // The moment is written in the exporting zone, not the one it was made in.
    ExportDates tokyo(QLocale::c(), QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(tokyo.textReportStamp(moment), "2026-03-05 22:07:09");
    EXPECT_EQ(tokyo.dayKey(at(2026, 3, 5, 16, 30, 0)), "2026-03-06");
}
