#include "platform/PropertyList.h"
#include "support/NotificationDbBuilder.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using bc::PropertyList;
using bctest::RawBinaryPlist;

namespace {

QByteArray nestedXmlArrays(int depth)
{
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">");
    for (int i = 0; i < depth; ++i)
        xml += i % 2 ? "<array>" : "<array >";
    xml += "<array/><string>a &lt;dict&gt; in text</string>";
    for (int i = 0; i < depth; ++i)
        xml += "</array>";
    return xml + "</plist>";
}

int depthOf(PropertyList::Node node)
{
    int depth = 0;
    while (node.isArray()) {
        ++depth;
        node = node.at(0);
    }
    return depth;
}

} // namespace

// The application sets the C library's locale from the desktop; a decimal comma there must not
// cut the numbers of an XML list, read on any thread.
TEST(PropertyList, XmlNumbersReadTheSameUnderADecimalComma)
{
    bctest::ScopedCLocale german("de_DE.UTF-8");
    if (!german.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
    const QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>time</key><real>21.5</real>"
                           "<key>date</key><real>-7.25e2</real></dict></plist>";
    const auto parsed = PropertyList::parse(xml);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->root().value("time").real(), 21.5);
    EXPECT_EQ(parsed->root().value("date").real(), -725.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5") << "the calling thread keeps its own locale";
}

TEST(PropertyList, RoundTripsEveryTypeThroughBinaryAndXml)
{
    PropertyList list = PropertyList::array();
    list.append(PropertyList::uid(7)).append(PropertyList::integer(-5)).append(PropertyList::boolean(true));
    PropertyList dict = PropertyList::dictionary();
    dict.insert("text", PropertyList::string(QStringLiteral("Grüße 👋")))
        .insert("count", PropertyList::integer(1234567890123))
        .insert("time", PropertyList::real(21.5))
        .insert("blob", PropertyList::data(QByteArray("\x00\x01\xff", 3)))
        .insert("list", std::move(list));

    for (const QByteArray& bytes : { dict.toBinary(), dict.toXml() }) {
        const auto parsed = PropertyList::parse(bytes);
        ASSERT_TRUE(parsed);
        const auto root = parsed->root();
        ASSERT_TRUE(root.isDictionary());
        EXPECT_EQ(root.size(), 5);
        EXPECT_EQ(root.value("text").string(), QStringLiteral("Grüße 👋"));
        EXPECT_EQ(root.value("count").integer(), 1234567890123);
        EXPECT_EQ(root.value("time").real(), 21.5);
        EXPECT_EQ(root.value("blob").data(), QByteArray("\x00\x01\xff", 3));
        EXPECT_EQ(root.value("list").at(1).integer(), -5);
        EXPECT_EQ(root.value("list").at(2).boolean(), true);
        EXPECT_FALSE(root.value("missing").isString());
        EXPECT_TRUE(root.value("list").at(3).isNull());
        EXPECT_TRUE(root.value("list").at(-1).isNull());
        if (bytes.startsWith("bplist")) {
            EXPECT_EQ(root.value("list").at(0).uid(), 7u); // XML has no UID type of its own
        }
    }
}

TEST(PropertyList, RejectsWhatIsNoPropertyList)
{
    for (const QByteArray& bytes : { QByteArray(), QByteArray("hello"), QByteArray("bplist00"),
             QByteArray("bplist00\x00\x01\x02", 11), QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a"),
             QByteArray(1024, '\xff') }) {
        const auto parsed = PropertyList::parse(bytes);
        EXPECT_TRUE(!parsed || parsed->root().type() != PropertyList::Type::Dictionary) << bytes.toHex().constData();
    }
}

TEST(PropertyList, CopiesAreIndependent)
{
    PropertyList a = PropertyList::dictionary();
    a.insert("k", PropertyList::string(QStringLiteral("one")));
    PropertyList b = a;
    b.insert("k", PropertyList::string(QStringLiteral("two")));
    EXPECT_EQ(a.root().value("k").string(), QStringLiteral("one"));
    EXPECT_EQ(b.root().value("k").string(), QStringLiteral("two"));
    PropertyList c = std::move(b);
    EXPECT_TRUE(b.isNull()); // NOLINT: moved-from is empty by contract
    EXPECT_EQ(c.root().value("k").string(), QStringLiteral("two"));
}

// Outside input may nest far deeper than any real list: the library's reader recurses once per
// level (a binary list of 100,000 nested arrays overflows the stack) and takes time with the
// square of the depth. Such a list is refused before the library sees it, as malformed.
TEST(PropertyList, RefusesListsNestedTooDeep)
{
    const int limit = PropertyList::kMaxDepth;
    const auto atLimit = PropertyList::parse(RawBinaryPlist::nestedArrays(limit));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(depthOf(atLimit->root()), limit);
    EXPECT_FALSE(PropertyList::parse(RawBinaryPlist::nestedArrays(limit + 1)));
    QElapsedTimer timer;
    timer.start();
    const QByteArray deepest = RawBinaryPlist::nestedArrays(100000);
    EXPECT_GT(deepest.size(), 800000);
    EXPECT_FALSE(PropertyList::parse(deepest));

    // Dictionaries count as levels too, and the nesting may go through any element.
    RawBinaryPlist mixed;
    const qint64 key = mixed.addString("k");
    for (int i = 0; i <= limit; ++i) {
        const qint64 next = i < limit ? 2 + i : key; // level i is object 1 + i
        if (i % 2)
            mixed.addDictionary({ { key, next } });
        else
            mixed.addArray({ key, key, next });
    }
    EXPECT_FALSE(PropertyList::parse(mixed.bytes(1)));

    // The XML reader is given the same limit.
    const auto xml = PropertyList::parse(nestedXmlArrays(limit - 1));
    ASSERT_TRUE(xml);
    EXPECT_EQ(depthOf(xml->root()), limit);
    EXPECT_FALSE(PropertyList::parse(nestedXmlArrays(limit)));
    EXPECT_FALSE(PropertyList::parse(nestedXmlArrays(100000)));
}

// One object referenced from several places is read once for every reference: a few hundred
// bytes can stand for billions of objects.
TEST(PropertyList, RefusesListsThatStandForTooManyObjects)
{
    const auto shared = PropertyList::parse(RawBinaryPlist::sharedArrays(12));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->root().at(1).at(0).size(), 2);
    const QByteArray bomb = RawBinaryPlist::sharedArrays(64);
    EXPECT_LT(bomb.size(), 1000);
    EXPECT_FALSE(PropertyList::parse(bomb));

    // A list that holds itself is refused as well.
    RawBinaryPlist cycle;
    cycle.addArray({ 1 });
    cycle.addArray({ 0 });
    EXPECT_FALSE(PropertyList::parse(cycle.bytes(0)));
}

// Bounding the tree alone is not enough: a list of a few hundred bytes whose arrays each hold
// the next twice stands for millions of objects, each built (and each text copied) by the
// library's reader on every reference. What a list stands for, in objects and in decoded text,
// is bounded far below what a thread may spend on one record.
TEST(PropertyList, RefusesListsThatExpandBeyondTheBounds)
{
    const qint64 objects = PropertyList::kMaxObjects;
    const qsizetype text = PropertyList::kMaxTextBytes;
    // An array that holds one object `times` times stands for times + 1 objects.
    const auto repeated = [](qint64 times, const std::function<qint64(RawBinaryPlist&)>& add) {
        RawBinaryPlist plist;
        plist.addArray(QList<qint64>(times, 1));
        add(plist);
        return plist.bytes(0);
    };
    const auto ascii = [](qsizetype size) {
        return [size](RawBinaryPlist& p) { return p.addString(QByteArray(size, 'x')); };
    };
    const auto data = [](qsizetype size) { return [size](RawBinaryPlist& p) { return p.addData(QByteArray(size, '\x01')); }; };
    // Each U+20AC takes two bytes in the list and three in the UTF-8 the reader makes of it.
    const auto euros = [](qsizetype count) {
        return [count](RawBinaryPlist& p) { return p.addUtf16String(QString(count, QChar(0x20AC))); };
    };
    const auto xmlTrues = [](qint64 count) {
        QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>");
        for (qint64 i = 0; i < count; ++i)
            xml += "<true/>";
        return xml + "</array></plist>";
    };
    struct Case {
        const char* shape;
        QByteArray bytes;
        bool accepted;
    };
    const Case cases[] = {
        { "34 levels of arrays each holding the next twice", RawBinaryPlist::sharedArrays(34), false },
        { "22 such levels: 4,194,303 objects", RawBinaryPlist::sharedArrays(22), false },
        { "17 such levels: 131,071 objects", RawBinaryPlist::sharedArrays(17), false },
        { "16 such levels: 65,535 objects", RawBinaryPlist::sharedArrays(16), true },
        { "a record with 22 such levels beside its text", RawBinaryPlist::requestBesideSharedArrays("Expanded", 22), false },
        { "an archive with 22 such levels in its table", RawBinaryPlist::archiveBesideSharedArrays("Expanded", 22), false },
        { "one string referenced up to the object limit", repeated(objects - 1, ascii(1)), true },
        { "one string referenced once more", repeated(objects, ascii(1)), false },
        { "a string referenced up to the text limit", repeated(4, ascii(text / 4)), true },
        { "a string referenced once more", repeated(5, ascii(text / 4)), false },
        { "data referenced up to the text limit", repeated(2, data(text / 2)), true },
        { "data referenced once more", repeated(3, data(text / 2)), false },
        { "UTF-16 text that decodes to the limit", repeated(1, euros(text / 3)), true },
        { "UTF-16 text that decodes past it", repeated(1, euros(text / 3 + 1)), false },
        { "XML with objects up to the limit", xmlTrues(objects - 1), true },
        { "XML with one object more", xmlTrues(objects), false },
    };
    for (const Case& c : cases) {
        ASSERT_LE(c.bytes.size(), PropertyList::kMaxBytes) << c.shape;
        const auto parsed = PropertyList::parse(c.bytes);
        EXPECT_EQ(parsed.has_value(), c.accepted) << c.shape;
        if (parsed && c.accepted) {
            EXPECT_TRUE(parsed->root().isArray()) << c.shape;
        }
    }
}

TEST(PropertyList, RefusesListsAboveTheSizeLimit)
{
    const auto withData = [](qsizetype bytes) {
        PropertyList dict = PropertyList::dictionary();
        dict.insert("body", PropertyList::string(QString(bytes, u'x')));
        return dict;
    };
    const QByteArray large = withData(PropertyList::kMaxBytes - 100).toBinary();
    ASSERT_LE(large.size(), PropertyList::kMaxBytes);
    const auto parsed = PropertyList::parse(large);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->root().value("body").string().size(), PropertyList::kMaxBytes - 100);
    EXPECT_FALSE(PropertyList::parse(withData(PropertyList::kMaxBytes).toBinary()));
    EXPECT_FALSE(PropertyList::parse(withData(PropertyList::kMaxBytes).toXml()));
}

// The structure check reads what the library's writer writes, whatever sizes its offsets and
// references take, and big counts.
TEST(PropertyList, ReadsListsOfEveryShapeWithinTheLimits)
{
    PropertyList many = PropertyList::array();
    for (int i = 0; i < 70000; ++i)
        many.append(PropertyList::integer(i));
    PropertyList inner = PropertyList::array();
    inner.append(PropertyList::string(QStringLiteral("deep inside")));
    PropertyList entry = PropertyList::dictionary();
    entry.insert("list", std::move(inner));
    many.append(std::move(entry));
    const QByteArray bytes = many.toBinary();
    ASSERT_EQ(bytes.at(bytes.size() - 25), 3); // three-byte references
    const auto parsed = PropertyList::parse(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->root().size(), 70001);
    EXPECT_EQ(parsed->root().at(69999).integer(), 69999);
    EXPECT_EQ(parsed->root().at(70000).value("list").at(0).string(), "deep inside");
}
