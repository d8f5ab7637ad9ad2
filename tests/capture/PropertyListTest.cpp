#include "platform/PropertyList.h"

#include <gtest/gtest.h>

using bc::PropertyList;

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
