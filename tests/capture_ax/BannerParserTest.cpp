/*
 * Checks how banner text becomes a CapturedNotification. `parseTexts` takes an accessibility
 * description, the banner's text lines, a "now" and a zone. `parseBanner` reads the same inputs
 * from a fake accessibility element. `timestampFromLabel` turns one time label into a delivery
 * time. A table of banners checks the app name, the bundle id derived from it, the title, the body
 * and the timestamp together. Separate tests cover labels on their own, zone and daylight-saving
 * handling, counts at the edge of the 64-bit range, and how `noteId` follows the timestamp's
 * seconds.
 */
#include "capture/BannerParser.h"
#include "support/fakes/FakeAccessibility.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using bc::BannerParser;
using bc::CapturedNotification;

namespace {

// Berlin is the zone of every table case; New York is used to show that a clock label is read in
// the zone passed in, not in the zone of "now".
const QTimeZone kBerlin("Europe/Berlin");
const QTimeZone kNewYork("America/New_York");

// Builds a wall-clock time in Berlin; seconds default to zero, so expected clock-label results
// carry no seconds.
QDateTime berlin(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), kBerlin);
}

// One table row: the parser's inputs (`description`, `texts`) and every field it is expected to
// produce.
struct BannerCase {
    const char* name;
    QString description;
    QStringList texts;
    QString appName;
    QString bundleId;
    QString title;
    QString body;
    // Zero means the record's timestamp equals `kNow`, as when no line is a time label.
    qint64 secondsBeforeNow; // delivery time relative to now
};

// now: Sunday 2024-03-10 12:00:00 in Berlin.
const QDateTime kNow = berlin(2024, 3, 10, 12, 0);

// Worked cases. The app name is the description up to the first comma; the bundle id is that name
// lower-cased with spaces turned into dots ("Google Chrome" becomes "google.chrome"). "10:15"
// against 12:00 gives 6300 s. "13:30" is later than now, so it is yesterday: 86400 − 5400 = 81000
// s back. Only the first label sets the time, but every label leaves the body. A time inside a
// line is cut out together with its surrounding spaces, so "Meeting at 10:30 in room 4" becomes
// "Meeting atin room 4".
const BannerCase kBanners[] = {
    { "relative minutes", "Mail, Inbox, 2 messages", { "Meeting moved", "5m ago", "See you at noon" },
        "Mail", "mail", "Meeting moved", "See you at noon", 300 },
    { "relative days", "Calendar, Reminder", { "Dentist", "3d ago", "Bring the card" },
        "Calendar", "calendar", "Dentist", "Bring the card", 259200 },
    { "relative seconds and hours", "Messages", { "Ana", "30s ago", "2h ago", "On my way" },
        "Messages", "messages", "Ana", "On my way", 30 },
    { "weeks are no time label", "Mail, Inbox", { "Digest", "7w ago", "News" },
        "Mail", "mail", "Digest", "7w ago News", 0 },
    { "just now", "Slack, #general", { "Ben", "Just now", "lunch?" },
        "Slack", "slack", "Ben", "lunch?", 0 },
    { "clock time earlier today", "Mail", { "Report", "10:15", "Attached" },
        "Mail", "mail", "Report", "Attached", 6300 },
    { "clock time later than now is yesterday", "Mail", { "Report", "13:30", "Attached" },
        "Mail", "mail", "Report", "Attached", 86400 - 5400 },
    { "clock time equal to now is now", "Mail", { "Report", "12:00" }, "Mail", "mail", "Report", "", 0 },
    { "title is never the label", "Timer", { "5m ago", "Done" }, "Timer", "timer", "5m ago", "Done", 0 },
    { "day phrase stays in the body", "Calendar", { "Standup", "Yesterday at 9:15" },
        "Calendar", "calendar", "Standup", "Yesterday at 9:15", 0 },
    { "day phrase inside a longer line loses its time", "Calendar", { "Standup", "Moved to Today at 9:15 sharp" },
        "Calendar", "calendar", "Standup", "Moved to Today atsharp", 0 },
    { "time inside a line goes with its spaces", "Calendar", { "Standup", "Meeting at 10:30 in room 4" },
        "Calendar", "calendar", "Standup", "Meeting atin room 4", 0 },
    { "relative time and just now inside lines", "Chat", { "Bob", "Sent 5m ago by me", "Seen Just now ok" },
        "Chat", "chat", "Bob", "Sentby me Seenok", 0 },
    { "only the first label counts, every label leaves the body", "Mail", { "T", "2h ago", "5m ago", "x" },
        "Mail", "mail", "T", "x", 7200 },
    { "app name with spaces and capitals", "Google Chrome, github.com", { "Build passed" },
        "Google Chrome", "google.chrome", "Build passed", "", 0 },
    { "unicode lower-casing", "École Été, x", { "Salut" }, "École Été", "école.été", "Salut", "", 0 },
    { "no comma: whole description", "Notes", { "Shopping" }, "Notes", "notes", "Shopping", "", 0 },
    { "missing description", "", { "Orphan", "body" }, "", "", "Orphan", "body", 0 },
    { "lines trimmed of tabs and spaces, not line breaks", "Mail",
        { "T", QStringLiteral("\t a\u00A0"), "  ", QStringLiteral("b\nc\u2003") },
        "Mail", "mail", "T", "a b\nc", 0 },
    { "a label followed by a line break is no label", "Mail", { "T", "5m ago\n", "rest" },
        "Mail", "mail", "T", "rest", 0 },
    { "non-ASCII digits match but do not count", "Mail", { "T", QStringLiteral("\u0665m ago"), "rest" },
        "Mail", "mail", "T", "rest", 0 },
};

} // namespace

TEST(BannerParser, TableOfBanners)
{
    for (const BannerCase& c : kBanners) {
        // Names the failing row in the gtest output, since all rows share one test.
        SCOPED_TRACE(c.name);
        const std::optional<CapturedNotification> n = BannerParser::parseTexts(c.description, c.texts, kNow, kBerlin);
        // An `ASSERT` inside the loop ends the whole test at the first row that gives no record,
        // so later rows go unchecked.
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(n->appName, c.appName);
        EXPECT_EQ(n->appBundleId, c.bundleId);
        EXPECT_EQ(n->title, c.title);
        EXPECT_EQ(n->body, c.body);
        // `secsTo` is positive when the timestamp lies before `kNow`; the ISO string is printed on
        // failure to show the actual time.
        EXPECT_EQ(n->timestamp.secsTo(kNow), c.secondsBeforeNow) << n->timestamp.toString(Qt::ISODate).toStdString();
        // `noteId` is derived from the timestamp's whole seconds, and `dbId` stays 0 because
        // nothing has been stored yet.
        EXPECT_EQ(n->noteId, n->timestamp.toSecsSinceEpoch());
        EXPECT_EQ(n->dbId, 0);
        EXPECT_FALSE(n->pinned);
    }
}

TEST(BannerParser, NoTextNoRecord)
{
    // A description alone is not enough: with no text lines there is no record.
    EXPECT_FALSE(BannerParser::parseTexts(QStringLiteral("Mail, x"), {}, kNow, kBerlin).has_value());
}

TEST(BannerParser, NoteIdTruncatesTowardZero)
{
    // -1500 ms is -1.5 s; truncation toward zero gives -1, where flooring would give -2. With no
    // label line, the timestamp is this "now".
    const QDateTime before1970 = QDateTime::fromMSecsSinceEpoch(-1500, QTimeZone::utc());
    const auto n = BannerParser::parseTexts(QStringLiteral("A"), { QStringLiteral("t") }, before1970, kBerlin);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->noteId, -1);
}

TEST(BannerParser, ReadsTheBannerElement)
{
    // Elements are built with process id, role and, where given, a description and a text value;
    // the group's description supplies the app name.
    bc::FakeAccessibility ax;
    auto banner = ax.element(7, bc::ax::kGroupRole, QStringLiteral("Mail, Inbox"));
    banner->addChild(ax.element(7, bc::ax::kStaticTextRole, {}, QStringLiteral("Subject")));
    banner->addChild(ax.element(7, QStringLiteral("AXButton"), {}, QStringLiteral("Reply")));
    // Each of the next children is skipped as a text line: an empty value, a failing value read,
    // and a numeric value. The `AXButton` is skipped for its role.
    banner->addChild(ax.element(7, bc::ax::kStaticTextRole, {}, QString(""))); // empty: skipped
    auto failing = ax.element(7, bc::ax::kStaticTextRole, {}, QStringLiteral("lost"));
    failing->failAttribute(bc::ax::kValue);
    banner->addChild(failing);
    auto numeric = ax.element(7, bc::ax::kStaticTextRole);
    numeric->setAttribute(bc::ax::kValue, 42.0); // not a string: absent
    banner->addChild(numeric);
    banner->addChild(ax.element(7, bc::ax::kStaticTextRole, {}, QStringLiteral("1h ago")));
    banner->addChild(ax.element(7, bc::ax::kStaticTextRole, {}, QStringLiteral("Body text")));

    const QDateTime now = QDateTime::currentDateTime();
    // `parseBanner` takes no zone. The only label here is relative ("1h ago"), so the result is
    // 3600 s before `now` in any zone.
    const auto n = BannerParser::parseBanner(*banner, now);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->appName, QStringLiteral("Mail"));
    EXPECT_EQ(n->title, QStringLiteral("Subject"));
    EXPECT_EQ(n->body, QStringLiteral("Body text"));
    EXPECT_EQ(n->timestamp.secsTo(now), 3600);

    // A banner whose description cannot be read still yields a record, with empty app name and
    // bundle id.
    auto silent = ax.element(7, bc::ax::kGroupRole);
    silent->failAttribute(bc::ax::kDescription);
    silent->addChild(ax.element(7, bc::ax::kStaticTextRole, {}, QStringLiteral("Only")));
    const auto m = BannerParser::parseBanner(*silent, now);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->appName, QString());
    EXPECT_EQ(m->appBundleId, QString());

    // With only an empty text child there are no lines, so no record is made, as in
    // `NoTextNoRecord`.
    auto noTexts = ax.element(7, bc::ax::kGroupRole, QStringLiteral("Mail"));
    noTexts->addChild(ax.element(7, bc::ax::kStaticTextRole, {}, QString("")));
    EXPECT_FALSE(BannerParser::parseBanner(*noTexts, now).has_value());
}

namespace {
struct LabelCase {
    QString label;
    // A null `QDateTime` is read as "now" in the loop below, for labels that must not move the
    // time.
    QDateTime expected; // null: now
};
} // namespace

TEST(BannerParser, TimestampFromLabel)
{
    // "now" has 30 seconds, while clock labels carry none. So "12:00" is 30 s earlier and stays
    // today, and "12:01" is later and falls back to yesterday.
    const QDateTime now = berlin(2024, 3, 10, 12, 0, 30);
    // Relative labels need digits directly before the unit s, m, h or d. "+4m ago" reads as 4
    // minutes. "7w ago", "m ago" and "5 m ago" are no labels. "25:30" carries to 01:30 on the
    // 11th, which is later than now, so a day comes off and it lands on the 10th. "1:2:" drops its
    // empty piece and reads 01:02. Three pieces ("1:2:3") and non-digits are no label.
    const LabelCase cases[] = {
        { "", {} },
        { QStringLiteral(" \tJust now\u00A0"), {} },
        { "just now", {} },
        { "30s ago", now.addSecs(-30) },
        { "5m ago", now.addSecs(-300) },
        { "2h ago", now.addSecs(-7200) },
        { "3d ago", now.addSecs(-259200) },
        { "+4m ago", now.addSecs(-240) },
        { "7w ago", {} },
        { "m ago", {} },
        { " ago", {} },
        { "5 m ago", {} },
        { "10:15", berlin(2024, 3, 10, 10, 15) },
        { "0:00", berlin(2024, 3, 10, 0, 0) },
        { "12:00", berlin(2024, 3, 10, 12, 0) },   // seconds are dropped: earlier than now
        { "12:01", berlin(2024, 3, 9, 12, 1) },
        { "23:59", berlin(2024, 3, 9, 23, 59) },
        { "1:2:", berlin(2024, 3, 10, 1, 2) },     // empty pieces dropped
        { "25:30", berlin(2024, 3, 10, 1, 30) },   // carried into the next day, which is later: minus a day
        { "1:2:3", {} },
        { "ab:cd", {} },
        { "Yesterday at 9:15", {} },
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const QDateTime got = BannerParser::timestampFromLabel(c.label, now, kBerlin);
        const QDateTime want = c.expected.isNull() ? now : c.expected;
        // Comparing milliseconds since the epoch ignores how each value stores its zone.
        EXPECT_EQ(got.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << got.toString(Qt::ISODate).toStdString();
    }
}

TEST(BannerParser, ClockTimesFollowTheZone)
{
    // 02:00 UTC is 22:00 of the day before in New York.
    const QDateTime now = QDateTime(QDate(2024, 6, 1), QTime(2, 0), QTimeZone::utc());
    // In New York, "now" is 22:00 on May 31, so 21:00 is earlier and stays on May 31. In UTC it is
    // 02:00 on June 1, so 21:00 is later and becomes May 31.
    const QDateTime ny = BannerParser::timestampFromLabel(QStringLiteral("21:00"), now, kNewYork);
    EXPECT_EQ(ny, QDateTime(QDate(2024, 5, 31), QTime(21, 0), kNewYork));
    const QDateTime utc = BannerParser::timestampFromLabel(QStringLiteral("21:00"), now, QTimeZone::utc());
    EXPECT_EQ(utc, QDateTime(QDate(2024, 5, 31), QTime(21, 0), QTimeZone::utc()));

    // A later time on the day clocks go forward is moved back by exactly 86400 s.
    const QDateTime dstNow = berlin(2024, 3, 31, 12, 0);
    // On 2024-03-31 Berlin clocks skip an hour, so that day has 23 hours. Taking 86400 s off 13:00
    // CEST on the 31st (11:00 UTC) gives 11:00 UTC on the 30th, which is 12:00 CET, not 13:00.
    const QDateTime back = BannerParser::timestampFromLabel(QStringLiteral("13:00"), dstNow, kBerlin);
    EXPECT_EQ(back, berlin(2024, 3, 31, 13, 0).addSecs(-86400));
    EXPECT_EQ(back, berlin(2024, 3, 30, 12, 0));
}

TEST(BannerParser, HugeCountsStayRepresentable)
{
    const QDateTime now = berlin(2024, 3, 10, 12, 0);
    // Each count is far beyond any real date in seconds or days, yet the result must stay a valid
    // `QDateTime`. A day count this large must still land before now.
    for (const char* label : { "99999999999999999d ago", "9223372036854775807d ago", "-9223372036854775808s ago" }) {
        SCOPED_TRACE(label);
        const QDateTime t = BannerParser::timestampFromLabel(QString::fromLatin1(label), now, kBerlin);
        EXPECT_TRUE(t.isValid());
    }
    EXPECT_LT(BannerParser::timestampFromLabel(QStringLiteral("99999999999999999d ago"), now, kBerlin), now);
    // Past the 64-bit range the number does not read.
    EXPECT_EQ(BannerParser::timestampFromLabel(QStringLiteral("9223372036854775808d ago"), now, kBerlin), now);
    const auto n = BannerParser::parseTexts(QStringLiteral("A"), { QStringLiteral("t"), QStringLiteral("99999999999999999d ago") }, now, kBerlin);
    ASSERT_TRUE(n);
    // Even for a far-past timestamp, `noteId` is still the timestamp's milliseconds divided by
    // 1000.
    EXPECT_EQ(n->noteId, n->timestamp.toMSecsSinceEpoch() / 1000);
}
