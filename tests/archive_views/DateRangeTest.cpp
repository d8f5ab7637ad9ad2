// Quick ranges and the day list of the date selection.

#include "archive/DateRangePreset.h"
#include "archive/DateSelectionPopover.h"
#include "support/TestUtil.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// The user's locale for one scope, as the program reads it (QLocale()).
class ScopedDefaultLocale {
public:
    // Reads the current default before replacing it, so the destructor can put back the locale
    // that held before this scope.
    explicit ScopedDefaultLocale(const QLocale& locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(m_old); }
    // Copies are deleted so that only one object restores the saved locale, once.
    ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
    ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

private:
    QLocale m_old;
};

} // namespace

// Each preset's range is checked against local calendar midnights in two zones. With now on
// 2026-03-01, last7days starts at 02-22 and last30days at 01-30: today's midnight minus 7 or 30
// days. Yesterday and lastMonth end one second before today's midnight.
TEST(DateRangePresets, RangesFollowTheLocalCalendar)
{
    // A zone far from UTC and one with daylight saving time: local midnights, not UTC ones.
    for (const char* tz : { "Asia/Kolkata", "Europe/Berlin" }) {
        SCOPED_TRACE(tz);
        bctest::ScopedTimeZone zone(tz);
        const QDateTime now(QDate(2026, 3, 1), QTime(15, 30, 0));
        const QDateTime midnight(QDate(2026, 3, 1), QTime(0, 0));
        struct Case {
            DateRangePreset preset;
            QDateTime start, end;
        } cases[] = {
            { DateRangePreset::today, midnight, now },
            { DateRangePreset::yesterday, QDateTime(QDate(2026, 2, 28), QTime(0, 0)), midnight.addSecs(-1) },
            { DateRangePreset::last7days, QDateTime(QDate(2026, 2, 22), QTime(0, 0)), now },
            { DateRangePreset::last30days, QDateTime(QDate(2026, 1, 30), QTime(0, 0)), now },
            { DateRangePreset::thisMonth, midnight, now },
            { DateRangePreset::lastMonth, QDateTime(QDate(2026, 2, 1), QTime(0, 0)), midnight.addSecs(-1) },
            { DateRangePreset::thisYear, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), now },
        };
        for (const Case& c : cases) {
            const auto [start, end] = dateRange::range(c.preset, now);
            EXPECT_EQ(start, c.start) << dateRange::rawValue(c.preset).toStdString();
            EXPECT_EQ(end, c.end) << dateRange::rawValue(c.preset).toStdString();
        }
        // Across a year boundary: on 2027-01-01, last month is December 2026, ending at its last
        // second.
        const auto [janStart, janEnd] = dateRange::range(DateRangePreset::lastMonth, QDateTime(QDate(2027, 1, 1), QTime(8, 0)));
        EXPECT_EQ(janStart.date(), QDate(2026, 12, 1));
        EXPECT_EQ(janEnd, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));

        // Calendar days across the change to summer time (2026-03-29 has 23 hours in Berlin).
        const QDateTime after(QDate(2026, 3, 30), QTime(10, 0));
        // Yesterday spans the 23-hour day from its local midnight to 23:59:59, not a fixed 24
        // hours back.
        const auto [yStart, yEnd] = dateRange::range(DateRangePreset::yesterday, after);
        EXPECT_EQ(yStart, QDateTime(QDate(2026, 3, 29), QTime(0, 0)));
        EXPECT_EQ(yEnd, QDateTime(QDate(2026, 3, 29), QTime(23, 59, 59)));
        // Seven calendar days back from 03-30 is 03-23 at midnight, although the week holds the
        // short day.
        const auto [wStart, wEnd] = dateRange::range(DateRangePreset::last7days, after);
        EXPECT_EQ(wStart, QDateTime(QDate(2026, 3, 23), QTime(0, 0)));
        EXPECT_EQ(wEnd, after);
    }
}

TEST(DateRangePresets, DaysGroupByMonthAndSkipWhatIsNoDay)
{
    ScopedDefaultLocale italian(QLocale(QStringLiteral("it_CH")));
    // Groups follow the order of the input, "nonsense" is dropped, and February 2026 and February
    // 2025 form separate groups. Under it_CH the month titles are capitalised.
    const auto groups = dateRange::groupDaysByMonth({ "2026-03-07", "2026-03-01", "nonsense", "2026-02-28", "2025-02-03" });
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].month, "Marzo 2026");
    EXPECT_EQ(groups[0].days, QStringList({ "2026-03-07", "2026-03-01" }));
    EXPECT_EQ(groups[1].month, "Febbraio 2026");
    EXPECT_EQ(groups[2].month, "Febbraio 2025");
    EXPECT_EQ(dateRange::shortDayLabel("2026-03-07"), "Sab 7 Mar");
    // A string that is not a day comes back as it was given.
    EXPECT_EQ(dateRange::shortDayLabel("abc"), "abc");
}

TEST(DateRangePresets, MonthTitlesAndDayLabelsSpeakTheUsersLocale)
{
    const struct {
        const char* locale;
        const char* march;
        const char* february;
        const char* saturday;
    } cases[] = {
        { "en_US", "March 2026", "February 2026", "Sat 7 Mar" },
        { "de_DE", "März 2026", "Februar 2026", "Sa. 7 März" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale lasts for one pass of the loop and is restored at its end, before the next
        // case sets its own.
        ScopedDefaultLocale user(QLocale(QString::fromLatin1(c.locale)));
        const QStringList days { "2026-03-07", "2026-03-01", "2026-02-28" };
        const auto groups = dateRange::groupDaysByMonth(days);
        ASSERT_EQ(groups.size(), 2);
        EXPECT_EQ(groups[0].month, QString::fromUtf8(c.march));
        EXPECT_EQ(groups[1].month, QString::fromUtf8(c.february));
        EXPECT_EQ(dateRange::shortDayLabel("2026-03-07"), QString::fromUtf8(c.saturday));

        // What the popover shows: the month headers and the first day's label.
        DateSelectionPopover popover(days, { { "2026-03-07", 3 } }, nullptr, nullptr);
        QStringList shown;
        // Collects the text of every label in the popover, so the month headers can be found among
        // them.
        for (const QLabel* l : popover.findChildren<QLabel*>())
            shown << l->text();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.march))) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.february))) << shown.join(" | ").toStdString();
        // One row for each of the three days.
        ASSERT_EQ(popover.dayRows().size(), 3);
        EXPECT_EQ(popover.dayRows().first()->label(), QString::fromUtf8(c.saturday));
    }
}

TEST(DateSelectionPopoverView, EmptyAndUnreadableDayLists)
{
    // With no days the popover shows its no-data state, yet still offers all seven presets, none
    // of them with a badge.
    DateSelectionPopover empty({}, {}, nullptr, nullptr);
    EXPECT_TRUE(empty.showsNoData());
    EXPECT_EQ(empty.presetRows().size(), 7);
    for (PopoverRow* r : empty.presetRows())
        EXPECT_FALSE(r->badge().has_value());

    QString chosen;
    // "x" is skipped, so the only row is 2026-03-07, which has no count and shows 0. Triggering
    // that row hands its day string to the callback.
    DateSelectionPopover unreadable({ "x", "2026-03-07" }, {}, nullptr, [&](const QString& d) { chosen = d; });
    EXPECT_FALSE(unreadable.showsNoData());
    ASSERT_EQ(unreadable.dayRows().size(), 1);
    EXPECT_EQ(unreadable.dayRows().first()->badge(), 0) << "a day without a count shows 0";
    unreadable.dayRows().first()->trigger();
    EXPECT_EQ(chosen, "2026-03-07");
}
