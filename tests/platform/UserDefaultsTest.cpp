#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using bc::UserDefaults;

namespace {

mode_t fileMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

QJsonObject readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void writeJson(const QString& path, const QJsonObject& o)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(o).toJson());
}

} // namespace

TEST(UserDefaults, StandardFileLivesInConfigHomeWithOwnerOnlyMode)
{
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Brindlecast/defaults.json");
    EXPECT_EQ(UserDefaults::standardPath(), expected);

    UserDefaults& d = UserDefaults::standard();
    EXPECT_FALSE(QFile::exists(expected)) << "reading alone must not write";
    d.setInteger(QStringLiteral("retentionDays"), 30);
    d.setStringArray(QStringLiteral("excludedBundleIds"), { QStringLiteral("com.a"), QStringLiteral("com.b") });
    ASSERT_TRUE(QFile::exists(expected));
    EXPECT_EQ(fileMode(expected), 0600u);

    const QJsonObject o = readJson(expected);
    EXPECT_TRUE(o.value(QStringLiteral("retentionDays")).isDouble());
    EXPECT_EQ(o.value(QStringLiteral("retentionDays")).toInteger(), 30);
    EXPECT_EQ(o.value(QStringLiteral("excludedBundleIds")).toArray().size(), 2);

    // The atomic write leaves nothing but the file itself behind.
    const QStringList entries = QDir(QFileInfo(expected).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList { QStringLiteral("defaults.json") });
}

TEST(UserDefaults, RewriteTightensLooseModeAndReloadReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
    writeJson(path, QJsonObject { { QStringLiteral("keep"), QStringLiteral("me") } });
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    {
        UserDefaults d(path);
        EXPECT_EQ(d.string(QStringLiteral("keep")), QStringLiteral("me"));
        d.setDouble(QStringLiteral("lastSeenUsernotedTimestamp"), 754321.125);
        d.setBool(QStringLiteral("hasAcceptedEULA"), true);
        d.setIntegerArray(QStringLiteral("lastSeenUsernotedRecIds"), { 7, 9 });
        d.remove(QStringLiteral("keep"));
    }
    EXPECT_EQ(fileMode(path), 0600u);

    UserDefaults again(path);
    EXPECT_FALSE(again.contains(QStringLiteral("keep")));
    EXPECT_DOUBLE_EQ(again.doubleValue(QStringLiteral("lastSeenUsernotedTimestamp")), 754321.125);
    EXPECT_TRUE(again.boolean(QStringLiteral("hasAcceptedEULA")));
    EXPECT_EQ(again.integerArray(QStringLiteral("lastSeenUsernotedRecIds")), (QList<qint64> { 7, 9 }));
}

TEST(UserDefaults, DamagedOrMissingFileReadsAsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    UserDefaults d(path);
    EXPECT_FALSE(d.contains(QStringLiteral("retentionDays")));
    EXPECT_EQ(d.integer(QStringLiteral("retentionDays")), 0);
    d.setInteger(QStringLiteral("retentionDays"), 3);
    EXPECT_EQ(UserDefaults(path).integer(QStringLiteral("retentionDays")), 3);

    UserDefaults none(dir.filePath(QStringLiteral("absent/defaults.json")));
    EXPECT_FALSE(none.boolean(QStringLiteral("x")));
    EXPECT_EQ(none.string(QStringLiteral("x")), std::nullopt);
}

// Typed readings of values of another type, as the defaults system reads them.
TEST(UserDefaults, TypedReadingsOfWrongTypes)
{
    UserDefaults d;
    const auto put = [&](const char* key, const QJsonValue& v) { d.setValue(QString::fromLatin1(key), v); };
    put("str12", QStringLiteral(" 12abc"));
    put("strNeg", QStringLiteral("-7"));
    put("strWord", QStringLiteral("abc"));
    put("strYes", QStringLiteral("YES"));
    put("real", 3.9);
    put("bigReal", 1e30);
    put("boolTrue", true);
    put("int42", 42);
    put("arrayStrings", QJsonArray { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a") });
    put("arrayMixed", QJsonArray { QStringLiteral("a"), 1 });
    put("arrayInts", QJsonArray { 1, 2, 3 });
    put("arrayIntAndString", QJsonArray { 1, QStringLiteral("2") });
    put("arrayFraction", QJsonArray { 1, 2.5 });
    put("single", QStringLiteral("com.apple.mail"));
    put("object", QJsonObject { { QStringLiteral("a"), 1 } });

    struct IntCase { const char* key; qint64 expected; };
    for (const IntCase& c : { IntCase { "str12", 12 }, { "strNeg", -7 }, { "strWord", 0 }, { "real", 3 },
             { "bigReal", std::numeric_limits<qint64>::max() }, { "boolTrue", 1 }, { "arrayInts", 0 },
             { "object", 0 }, { "absent", 0 } })
        EXPECT_EQ(d.integer(QString::fromLatin1(c.key)), c.expected) << c.key;

    struct BoolCase { const char* key; bool expected; };
    for (const BoolCase& c : { BoolCase { "strYes", true }, { "str12", true }, { "strWord", false }, { "int42", true },
             { "real", true }, { "arrayInts", false }, { "absent", false } })
        EXPECT_EQ(d.boolean(QString::fromLatin1(c.key)), c.expected) << c.key;

    EXPECT_EQ(d.string(QStringLiteral("int42")), QStringLiteral("42"));
    EXPECT_EQ(d.string(QStringLiteral("boolTrue")), QStringLiteral("1"));
    EXPECT_EQ(d.string(QStringLiteral("arrayStrings")), std::nullopt);
    EXPECT_EQ(d.string(QStringLiteral("absent")), std::nullopt);
    EXPECT_DOUBLE_EQ(d.doubleValue(QStringLiteral("strNeg")), -7.0);

    // A string where an array is expected, or an array with one element of another type,
    // gives no array at all.
    EXPECT_EQ(d.stringArray(QStringLiteral("arrayStrings")),
        (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a") }));
    EXPECT_EQ(d.stringArray(QStringLiteral("single")), std::nullopt);
    EXPECT_EQ(d.stringArray(QStringLiteral("arrayMixed")), std::nullopt);
    EXPECT_EQ(d.stringArray(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(d.integerArray(QStringLiteral("arrayInts")), (QList<qint64> { 1, 2, 3 }));
    EXPECT_EQ(d.integerArray(QStringLiteral("arrayIntAndString")), std::nullopt);
    EXPECT_EQ(d.integerArray(QStringLiteral("arrayFraction")), std::nullopt);
    EXPECT_EQ(d.integerArray(QStringLiteral("single")), std::nullopt);
}

TEST(UserDefaults, ConcurrentWritersLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    UserDefaults d(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&d, t] {
            for (int i = 0; i < 20; ++i)
                d.setInteger(QStringLiteral("k%1_%2").arg(t).arg(i), i);
        });
    for (auto& th : threads)
        th.join();
    UserDefaults reloaded(path);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(reloaded.integer(QStringLiteral("k%1_%2").arg(t).arg(i)), i);
}
