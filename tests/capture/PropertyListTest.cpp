#include "capture/UsernotedReader.h"
#include "platform/BackgroundPool.h"
#include "platform/PropertyList.h"
#include "platform/Time2001.h"
#include "support/NotificationDbBuilder.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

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

// Arrays nested `levels` deep, each opened with `open` (which holds more than the "<array>"
// itself), then all closed: what the XML reader builds is exactly that deep.
QByteArray nestedXmlBehind(const QByteArray& open, int levels)
{
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">");
    xml.reserve(xml.size() + (open.size() + 8) * levels + 16);
    for (int i = 0; i < levels; ++i)
        xml += open;
    for (int i = 0; i < levels; ++i)
        xml += "</array>";
    return xml + "</plist>\n";
}

// The depth of a tree whose arrays each hold the next as their last element.
int depthThroughLast(PropertyList::Node node)
{
    int depth = 0;
    while (node.isArray()) {
        ++depth;
        node = node.at(node.size() - 1);
    }
    return depth;
}

// Openings of an array followed by markup that holds "</array>" where the XML reader reads no
// closing tag: in a comment, character data, a processing instruction, a document type or a
// quoted attribute.
struct HiddenClosing {
    const char* where;
    QByteArray open;
};
const HiddenClosing hiddenClosings[] = {
    { "a comment", "<array><!--</array>-->" },
    { "a comment inside a string", "<array><string>a<!--</array>-->b</string>" },
    { "character data inside a string", "<array><string><![CDATA[</array>]]></string>" },
    { "a processing instruction", "<array><?note </array>?>" },
    { "a quoted processing instruction", "<array><?note \"?></array>\"?>" },
    { "a document type", "<array><!DOCTYPE note \"</array>\">" },
    { "a quoted attribute", "<array><string note=\"</array>\">s</string>" },
    { "a quoted attribute of the array", "<array note=\"></array>\">" },
};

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

// The nesting of an XML list is counted as the library's reader reads it: markup that it skips
// (comments, character data, processing instructions, a document type, quoted attributes) hides
// no closing tag from the count. A list of some 100,000 levels built that way was let through and
// its tree, freed level by level, overflowed a thread's stack.
TEST(PropertyList, XmlNestingIsCountedAsTheReaderReadsIt)
{
    const int limit = PropertyList::kMaxDepth;
    for (const HiddenClosing& shape : hiddenClosings) {
        SCOPED_TRACE(shape.where);
        const auto within = PropertyList::parse(nestedXmlBehind(shape.open, limit));
        ASSERT_TRUE(within) << "a list the reader reads at the limit was refused";
        EXPECT_EQ(depthThroughLast(within->root()), limit);
        EXPECT_FALSE(PropertyList::parse(nestedXmlBehind(shape.open, limit + 1)));
        // As deep as the size limit lets it go (99,990 levels of the shortest shape).
        const int levels = static_cast<int>(std::min<qsizetype>(99990, (PropertyList::kMaxBytes - 512) / (shape.open.size() + 8)));
        const QByteArray deepest = nestedXmlBehind(shape.open, levels);
        ASSERT_LE(deepest.size(), PropertyList::kMaxBytes);
        EXPECT_FALSE(PropertyList::parse(deepest));
    }
}

// The XML lists that the library and the system write still read, whatever markup they carry
// beside their elements; lists the reader refuses stay refused.
TEST(PropertyList, ReadsXmlWithMarkupBesideItsElements)
{
    struct Case {
        const char* shape;
        QByteArray xml;
        bool accepted;
    };
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    PropertyList written = PropertyList::dictionary();
    written.insert("titl", PropertyList::string(QStringLiteral("<b>&amp; \"quoted\"</b>")));
    written.insert("list", PropertyList::array());
    const Case cases[] = {
        { "as the library writes it", written.toXml(), true },
        { "comments between elements", head + "<!-- a --><dict><!-- <dict> --><key>k</key><!-- --><array/></dict></plist>", true },
        { "character data in a string", head + "<array><string><![CDATA[<dict>]]></string></array></plist>", true },
        { "a trailing byte after the list", head + "<array><true/></array></plist>\n" + QByteArray(1, '\0'), true },
        { "a top value with no containers", head + "<string>only</string></plist>", true },
        { "text between elements", head + "<array>text<true/></array></plist>", false },
        { "an unknown element", head + "<array><blob/></array></plist>", false },
        { "a closing tag of another element", head + "<array></dict></plist>", false },
        { "an unterminated comment", head + "<array><!-- </array></plist>", false },
        { "an unterminated quote", head + "<array note=\"></array></plist>", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(PropertyList::parse(c.xml).has_value(), c.accepted);
    }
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

namespace {

constexpr const char* kSmallStackVariable = "BRINDLE_SMALL_STACK_CHILD";
constexpr rlim_t kSmallStack = 4 * 1024 * 1024;

std::size_t stackOfThisThread()
{
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        ::pthread_attr_getstacksize(&attributes, &size);
        ::pthread_attr_destroy(&attributes);
    }
    return size;
}

} // namespace

// The threads that decode records parse outside input: their stack has a size of its own,
// whatever limit the user's shell set for the process, and a record built to nest as deep as its
// size allows is read past on them. Run again in a child process under a 4 MB stack limit.
TEST(DecodingThreads, KeepAStackOfTheirOwnUnderASmallLimit)
{
    if (!qEnvironmentVariableIsSet(kSmallStackVariable)) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kSmallStackVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setChildProcessModifier([] {
            rlimit limit {};
            if (::getrlimit(RLIMIT_STACK, &limit) == 0) {
                limit.rlim_cur = kSmallStack;
                ::setrlimit(RLIMIT_STACK, &limit);
            }
        });
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name()) });
        const bool finished = child.waitForFinished(110000);
        const QString output = QString::fromUtf8(child.readAll());
        ASSERT_TRUE(finished) << output.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }

    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &limit), 0);
    ASSERT_EQ(limit.rlim_cur, kSmallStack) << "the child runs without the small limit";
    EXPECT_GE(QtConcurrent::run(&bc::BackgroundPool::pool(), stackOfThisThread).result(), bc::BackgroundPool::kStackBytes);
    std::size_t ownThread = 0;
    {
        bc::BackgroundPool::Thread thread([&ownThread] { ownThread = stackOfThisThread(); });
    }
    EXPECT_GE(ownThread, bc::BackgroundPool::kStackBytes);

    // A record of the shape of the report beside an ordinary one, read as the capture reads them.
    const double now = bc::time2001::fromDateTime(QDateTime::currentDateTimeUtc());
    bctest::UsernotedDbBuilder db(QDir::homePath() + QStringLiteral("/usernoted/db"));
    db.addApp(1, QStringLiteral("com.example.Mail"));
    db.addRecord(1, 1, nestedXmlBehind(hiddenClosings[0].open, 99990), now - 60);
    db.addRecord(2, 1, bctest::UsernotedBlob::request(QStringLiteral("Still read"), QStringLiteral("after it")), now - 30);
    db.close();
    const auto read = bc::UsernotedReader::read(db.path(), bc::UsernotedCursor {}, now,
        bc::KeyedArchive::Screening::Full, nullptr);
    ASSERT_TRUE(read.opened);
    ASSERT_EQ(read.records.size(), 1);
    EXPECT_EQ(read.records.first().title, QStringLiteral("Still read"));
}
