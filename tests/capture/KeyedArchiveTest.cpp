#include "capture/KeyedArchive.h"
#include "capture/UsernotedReader.h"
#include "support/NotificationDbBuilder.h"

#include <gtest/gtest.h>

using bc::KeyedArchive;
using bc::PropertyList;
using Ref = bctest::KeyedArchiveBuilder::Ref;

TEST(KeyedArchive, ReferenceIndexFromEveryForm)
{
    struct Case {
        PropertyList value;
        std::optional<qint64> index;
    };
    const Case cases[] = {
        { PropertyList(), std::nullopt },
        { PropertyList::uid(5), 5 },
        { PropertyList::uid(0), 0 },
        { PropertyList::integer(3), 3 },
        { PropertyList::integer(-2), -2 },
        { PropertyList::real(4.0), 4 },
        { PropertyList::string(QStringLiteral("<CFKeyedArchiverUID 0x1>{value = 12}")), 12 },
        { PropertyList::string(QStringLiteral("{value = \t 7 \t}")), 7 },
        { PropertyList::string(QStringLiteral("{value = -4}")), -4 },
        { PropertyList::string(QStringLiteral("{value = +4}")), 4 },
        { PropertyList::string(QStringLiteral("{value =    }")), std::nullopt },
        { PropertyList::string(QStringLiteral("{value = 12")), std::nullopt },
        { PropertyList::string(QStringLiteral("{value = 1 2}")), std::nullopt },
        { PropertyList::string(QStringLiteral("{value = 0x1}")), std::nullopt },
        { PropertyList::string(QStringLiteral("{value = 9223372036854775807}")), 9223372036854775807LL },
        { PropertyList::string(QStringLiteral("{value = 9223372036854775808}")), std::nullopt },
        { PropertyList::string(QStringLiteral("{value = -9223372036854775808}")), std::numeric_limits<qint64>::min() },
        { PropertyList::string(QStringLiteral("value=3}")), std::nullopt },
        { PropertyList::string(QStringLiteral("Lunch")), std::nullopt },
        { PropertyList::dictionary(), std::nullopt },
        { PropertyList::data(QByteArray("value = 3}")), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyedArchive::archiveUIDIndex(c.value.root()), c.index) << c.value.toXml().constData();
}

TEST(KeyedArchive, ResolvesOnlyInsideTheTable)
{
    PropertyList objects = PropertyList::array();
    PropertyList date = PropertyList::dictionary();
    date.insert("NS.time", PropertyList::real(725000000.25));
    PropertyList badDate = PropertyList::dictionary();
    badDate.insert("NS.time", PropertyList::string(QStringLiteral("soon")));
    objects.append(PropertyList::string(QStringLiteral("$null")))
        .append(PropertyList::string(QStringLiteral("Lunch")))
        .append(std::move(date))
        .append(std::move(badDate));
    const auto table = objects.root();
    EXPECT_EQ(KeyedArchive::resolveArchivedString(PropertyList::uid(1).root(), table), QStringLiteral("Lunch"));
    EXPECT_EQ(KeyedArchive::resolveArchivedString(PropertyList::integer(1).root(), table), QStringLiteral("Lunch"));
    EXPECT_EQ(KeyedArchive::resolveArchivedTime(PropertyList::uid(2).root(), table), 725000000.25);
    EXPECT_EQ(KeyedArchive::resolveArchivedTime(PropertyList::uid(3).root(), table), std::nullopt);
    EXPECT_EQ(KeyedArchive::resolveArchivedTime(PropertyList::uid(1).root(), table), std::nullopt);
    EXPECT_EQ(KeyedArchive::resolveArchivedString(PropertyList::uid(2).root(), table), std::nullopt);
    for (qint64 bad : { qint64(4), qint64(-1), qint64(1) << 40 }) {
        EXPECT_EQ(KeyedArchive::resolveArchivedString(PropertyList::integer(bad).root(), table), std::nullopt);
        EXPECT_EQ(KeyedArchive::resolveArchivedTime(PropertyList::integer(bad).root(), table), std::nullopt);
    }
    EXPECT_EQ(KeyedArchive::resolveArchivedString(PropertyList::uid(~0ull).root(), table), std::nullopt);
}

TEST(KeyedArchive, LongestStringScreensNamesKeysAndUrls)
{
    struct Case {
        QStringList strings;
        QString full;
        QString withoutEndings;
    };
    const Case cases[] = {
        { { "NSDictionary", "com.example.Thread", "Lunch at noon" }, "Lunch at noon", "Lunch at noon" },
        { {}, "", "" },                                 // only the "$null" placeholder
        { { "$null" }, "", "" },
        { { "Four", "abcd" }, "", "" },                 // too short
        { { "first", "other" }, "first", "first" },     // equal length: the first wins
        { { "UIKitThing", "CFTypeRef", "CALayer", "kCIContext", "XPCService", "UNMNotification" }, "", "" },
        { { "Meeting Thread", "Hello" }, "Hello", "Meeting Thread" },
        { { "Your daily Badge", "Alarm Sound", "Some Identifier", "Work Category", "short" }, "short", "Your daily Badge" },
        { { "https://example.com/very/long/link", "C:\\path\\to\\something", "Plain" }, "Plain", "Plain" },
        // Four people with skin tones: four characters however many code units.
        { { QStringLiteral("👍🏽👍🏽👍🏽👍🏽"), "Hey!!" }, "Hey!!", "Hey!!" },
        { { QStringLiteral("👍🏽👍🏽👍🏽👍🏽👍🏽"), "Hey!!!" }, "Hey!!!", "Hey!!!" },
        { { "nsLowercaseIsFine" }, "nsLowercaseIsFine", "nsLowercaseIsFine" },
        // A line break of carriage return and line feed is one character; so is a letter with a
        // combining accent, while a precomposed letter is one code unit.
        { { "ab\r\nc", "ab\nc" }, "", "" },
        { { "ab\r\ncd" }, "ab\r\ncd", "ab\r\ncd" },
        { { "abcdef", "a\r\nbcde" }, "abcdef", "abcdef" },
        { { QStringLiteral("e\u0301e\u0301e\u0301e\u0301"), QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u00e9") },
            QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u00e9"), QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u00e9") },
    };
    for (const Case& c : cases) {
        bctest::KeyedArchiveBuilder archive;
        for (const QString& s : c.strings)
            archive.addString(s);
        const QByteArray bytes = archive.toBinary();
        EXPECT_EQ(KeyedArchive::longestArchivedString(bytes, KeyedArchive::Screening::Full), c.full) << c.strings.join('|').toStdString();
        EXPECT_EQ(KeyedArchive::longestArchivedString(bytes, KeyedArchive::Screening::WithoutEndings), c.withoutEndings)
            << c.strings.join('|').toStdString();
    }
    EXPECT_EQ(KeyedArchive::longestArchivedString(QByteArray("not a plist")), QString());
    PropertyList noTable = PropertyList::dictionary();
    noTable.insert("$objects", PropertyList::string(QStringLiteral("Lunch at noon")));
    EXPECT_EQ(KeyedArchive::longestArchivedString(noTable.toBinary()), QString());
}

TEST(UsernotedBlob, DecodesRequestArchiveAndFallbacks)
{
    using Blob = bctest::UsernotedBlob;
    PropertyList reqAsString = PropertyList::dictionary();
    reqAsString.insert("req", PropertyList::string(QStringLiteral("Lunch at noon"))).insert("subt", PropertyList::string(QStringLiteral("Sub")));
    PropertyList emptyReq = PropertyList::dictionary();
    emptyReq.insert("req", PropertyList::dictionary()).insert("titl", PropertyList::string(QStringLiteral("Top")));
    PropertyList arrayTop = PropertyList::array();
    arrayTop.append(PropertyList::string(QStringLiteral("Lunch at noon")));
    struct Case {
        const char* name;
        QByteArray blob;
        QString title;
        QString body;
    };
    const Case cases[] = {
        { "title only", Blob::request("Meeting", ""), "Meeting", "" },
        { "subtitle only", Blob::request("", "", "Reminder"), "Reminder", "Reminder" },
        { "all three", Blob::request("T", "B", "S"), "T", "B" },
        { "body only", Blob::request("", "Hello there"), "", "Hello there" },
        { "archived request", Blob::archivedRequest({ "NSDictionary", "com.example.Thread", "Lunch at noon" }), "", "Lunch at noon" },
        { "archived with top texts", Blob::archivedRequest({ "Hi" }, "Top title", "Top sub"), "Top title", "Top sub" },
        { "archived, subtitle as title", Blob::archivedRequest({ "Dinner at eight" }, "", "Top sub"), "Top sub", "Dinner at eight" },
        { "req is a string", reqAsString.toBinary(), "Sub", "Sub" },
        { "empty request falls back", emptyReq.toBinary(), "Top", "" },
        { "top level array", arrayTop.toBinary(), "", "" },
        { "not a plist", QByteArray("definitely not"), "", "" },
        { "empty", QByteArray(), "", "" },
        { "request as XML", PropertyList::parse(Blob::request("X", "Y"))->toXml(), "X", "Y" },
    };
    for (const Case& c : cases) {
        const auto [title, body] = bc::UsernotedReader::decodeBlob(c.blob);
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(body, c.body) << c.name;
    }
}
