/*
 * Tests for UserDefaults, a key-value settings store kept in a JSON file at a given path, covering
 * where and with what modes the file is written, how typed getters read values of another type,
 * concurrent setters, unreadable files moved aside, save failures told to watchers, and 64-bit
 * integers. Each test builds a UserDefaults on a path, changes it through the setters, and then
 * either inspects the raw file with the local helpers or builds a second UserDefaults on the same
 * path to check what a later run would read. A setter saves at once, so the file can be checked
 * right after the call without destroying the instance. Tests that change folder permissions run
 * under BCTEST_IN_SANDBOX with an ordinary user.
 */
#include "platform/UserDefaults.h"
#include "support/Sandbox.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

using bc::UserDefaults;
using bctest::fileBytes;
using bctest::fileMode;

namespace {

// Gives an empty object when the file cannot be opened or does not hold a JSON object, so a
// missing file shows up as a failed key comparison instead of an error.
QJsonObject readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A file as another program may leave it: readable by everybody.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    // ASSERT_TRUE in a void helper returns only from the helper on failure; the calling test goes
    // on.
    ASSERT_TRUE(bctest::writeFile(path, bytes));
    // Mode 0644 here lets the tests see that a kept or rewritten file ends up tightened to 0600.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

QStringList filesIn(const QString& folder)
{
    // Only files, hidden ones included, sorted by name: a dot-named temporary file left by a write
    // would show, while folders never do.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void writeJson(const QString& path, const QJsonObject& o)
{
    // The parent folder is made first, because QFile does not create missing folders; the file is
    // closed when `f` goes out of scope, before anything reads it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(o).toJson());
}

} // namespace

TEST(UserDefaults, StandardFileLivesInConfigHomeWithOwnerOnlyMode)
{
    // Relies on the test environment setting XDG_CONFIG_HOME; standardPath() must be built from it
    // exactly.
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Brindlecast/defaults.json");
    EXPECT_EQ(UserDefaults::standardPath(), expected);

    UserDefaults& d = UserDefaults::standard();
    // Checked before any setter: getting the shared instance and reading from it must not create
    // the file.
    EXPECT_FALSE(QFile::exists(expected)) << "reading alone must not write";
    d.setInteger(QStringLiteral("retentionDays"), 30);
    d.setStringArray(QStringLiteral("excludedBundleIds"), { QStringLiteral("com.a"), QStringLiteral("com.b") });
    ASSERT_TRUE(QFile::exists(expected));
    EXPECT_EQ(fileMode(expected), 0600u);
    // The folder is created owner-only as well, 0700, next to the 0600 file.
    EXPECT_EQ(fileMode(QFileInfo(expected).absolutePath()), 0700u);

    const QJsonObject o = readJson(expected);
    // QJsonValue reports every JSON number as a double; toInteger then reads it back as 30.
    EXPECT_TRUE(o.value(QStringLiteral("retentionDays")).isDouble());
    EXPECT_EQ(o.value(QStringLiteral("retentionDays")).toInteger(), 30);
    EXPECT_EQ(o.value(QStringLiteral("excludedBundleIds")).toArray().size(), 2);

    // The atomic write leaves nothing but the file itself behind.
    const QStringList entries = QDir(QFileInfo(expected).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    // A temporary file left by the write would be a second, dot-named entry here.
    EXPECT_EQ(entries, QStringList { QStringLiteral("defaults.json") });
}

TEST(UserDefaults, RewriteTightensLooseModeAndReloadReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
    writeJson(path, QJsonObject { { QStringLiteral("keep"), QStringLiteral("me") } });
    // Loosened to 0644 so the rewrite inside the block has something to tighten.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    {
        UserDefaults d(path);
        EXPECT_EQ(d.string(QStringLiteral("keep")), QStringLiteral("me"));
        d.setDouble(QStringLiteral("lastSeenUsernotedTimestamp"), 754321.125);
        d.setBool(QStringLiteral("hasAcceptedEULA"), true);
        d.setIntegerArray(QStringLiteral("lastSeenUsernotedRecIds"), { 7, 9 });
        // The removed key must be gone from the file as well, not only from memory.
        d.remove(QStringLiteral("keep"));
    }
    EXPECT_EQ(fileMode(path), 0600u);
    EXPECT_EQ(fileMode(QFileInfo(path).absolutePath()), 0700u) << "an existing folder of ours is tightened too";

    UserDefaults again(path);
    EXPECT_FALSE(again.contains(QStringLiteral("keep")));
    // 754321.125 is exactly representable in binary, so the round trip must give back the same
    // double.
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
    // "{ not json" loads as empty settings; the setInteger below then makes a new file that a
    // reload reads as 3.
    UserDefaults d(path);
    EXPECT_FALSE(d.contains(QStringLiteral("retentionDays")));
    EXPECT_EQ(d.integer(QStringLiteral("retentionDays")), 0);
    d.setInteger(QStringLiteral("retentionDays"), 3);
    EXPECT_EQ(UserDefaults(path).integer(QStringLiteral("retentionDays")), 3);

    // The folder does not exist: every getter gives its empty answer, and string() gives nullopt
    // rather than an empty string.
    UserDefaults none(dir.filePath(QStringLiteral("absent/defaults.json")));
    EXPECT_FALSE(none.boolean(QStringLiteral("x")));
    EXPECT_EQ(none.string(QStringLiteral("x")), std::nullopt);
}

// Typed readings of values of another type, as the defaults system reads them.
TEST(UserDefaults, TypedReadingsOfWrongTypes)
{
    // Built without a path; values are put in only through setValue and read through the typed
    // getters.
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
    // integer() skips leading blanks and stops at the first non-digit (" 12abc" gives 12),
    // truncates 3.9 to 3, clamps 1e30 to the largest qint64, reads true as 1, and gives 0 for
    // words, arrays, objects and absent keys.
    for (const IntCase& c : { IntCase { "str12", 12 }, { "strNeg", -7 }, { "strWord", 0 }, { "real", 3 },
             { "bigReal", std::numeric_limits<qint64>::max() }, { "boolTrue", 1 }, { "arrayInts", 0 },
             { "object", 0 }, { "absent", 0 } })
        EXPECT_EQ(d.integer(QString::fromLatin1(c.key)), c.expected) << c.key;

    struct BoolCase { const char* key; bool expected; };
    // boolean() is true for "YES", for a string starting with a nonzero number such as " 12abc",
    // and for any nonzero number, 3.9 included; "abc", arrays and absent keys give false.
    for (const BoolCase& c : { BoolCase { "strYes", true }, { "str12", true }, { "strWord", false }, { "int42", true },
             { "real", true }, { "arrayInts", false }, { "absent", false } })
        EXPECT_EQ(d.boolean(QString::fromLatin1(c.key)), c.expected) << c.key;

    // Scalars are turned into text (42 gives "42", true gives "1"); an array has no string form.
    EXPECT_EQ(d.string(QStringLiteral("int42")), QStringLiteral("42"));
    EXPECT_EQ(d.string(QStringLiteral("boolTrue")), QStringLiteral("1"));
    EXPECT_EQ(d.string(QStringLiteral("arrayStrings")), std::nullopt);
    EXPECT_EQ(d.string(QStringLiteral("absent")), std::nullopt);
    EXPECT_DOUBLE_EQ(d.doubleValue(QStringLiteral("strNeg")), -7.0);

    // A string where an array is expected, or an array with one element of another type,
    // gives no array at all.
    EXPECT_EQ(d.stringArray(QStringLiteral("arrayStrings")),
        (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a") }));
    // A lone string is not wrapped into a one-element list, and duplicates in a real list keep
    // their order.
    EXPECT_EQ(d.stringArray(QStringLiteral("single")), std::nullopt);
    EXPECT_EQ(d.stringArray(QStringLiteral("arrayMixed")), std::nullopt);
    EXPECT_EQ(d.stringArray(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(d.integerArray(QStringLiteral("arrayInts")), (QList<qint64> { 1, 2, 3 }));
    EXPECT_EQ(d.integerArray(QStringLiteral("arrayIntAndString")), std::nullopt);
    // A single non-integer element, 2.5 here, or a string "2", rejects the whole array instead of
    // dropping that element.
    EXPECT_EQ(d.integerArray(QStringLiteral("arrayFraction")), std::nullopt);
    EXPECT_EQ(d.integerArray(QStringLiteral("single")), std::nullopt);
}

TEST(UserDefaults, ConcurrentWritersLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    // One instance is shared by four threads, 20 distinct keys each, 80 in all.
    UserDefaults d(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&d, t] {
            for (int i = 0; i < 20; ++i)
                d.setInteger(QStringLiteral("k%1_%2").arg(t).arg(i), i);
        });
    for (auto& th : threads)
        th.join();
    // Every one of the 80 keys must survive, so each save has to hold the keys set by the other
    // threads too, not only its own.
    UserDefaults reloaded(path);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(reloaded.integer(QStringLiteral("k%1_%2").arg(t).arg(i)), i);
}

// One file content that cannot be read as settings, with a name for the test instance.
struct Unreadable {
    const char* name;
    QByteArray bytes;
};

// Gives gtest the name to print in failure messages instead of a dump of the bytes.
void PrintTo(const Unreadable& u, std::ostream* os) { *os << u.name; }

class UnreadableSettingsTest : public testing::TestWithParam<Unreadable> { };

// Settings that cannot be read are moved aside byte for byte before a new file is written, so
// the user's agreement, exclusions, privacy settings and cursors can still be recovered.
TEST_P(UnreadableSettingsTest, FileIsKeptBesideTheNewOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Brindlecast/defaults.json"));
    // The file sits in a subfolder and is written with mode 0644.
    writeBytes(path, GetParam().bytes);

    UserDefaults d(path);
    ASSERT_TRUE(d.unreadableFile().has_value());
    const UserDefaults::UnreadableFile found = *d.unreadableFile();
    EXPECT_EQ(found.path, path);
    EXPECT_FALSE(found.reason.isEmpty());
    ASSERT_FALSE(found.keptAs.isEmpty()) << found.reason.toStdString();
    EXPECT_EQ(QFileInfo(found.keptAs).absolutePath(), QFileInfo(path).absolutePath());
    // The kept name is "defaults-unreadable-" plus a date and a six-digit time, in the same
    // folder.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^defaults-unreadable-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.json$"))
                    .match(QFileInfo(found.keptAs).fileName())
                    .hasMatch())
        << found.keptAs.toStdString();
    EXPECT_EQ(fileBytes(found.keptAs), GetParam().bytes);
    // Kept byte for byte, but its mode is tightened from 0644 to 0600.
    EXPECT_EQ(fileMode(found.keptAs), 0600u);
    EXPECT_FALSE(QFile::exists(path)) << "moved, not copied";

    // The settings start as for a new user, and the first write makes a new file.
    EXPECT_FALSE(d.contains(QStringLiteral("hasAcceptedEULA")));
    d.setBool(QStringLiteral("NSQuitAlwaysKeepsWindows"), false);
    d.setStringArray(QStringLiteral("excludedBundleIds"), { QStringLiteral("com.x") });
    // keys() come sorted, and an uppercase "N" sorts before a lowercase "e", so only the two keys
    // set since the load appear, in this order.
    EXPECT_EQ(readJson(path).keys(), (QStringList { QStringLiteral("NSQuitAlwaysKeepsWindows"), QStringLiteral("excludedBundleIds") }));
    EXPECT_EQ(fileBytes(found.keptAs), GetParam().bytes);
    // The kept file sorts first because "-" (0x2D) comes before "." (0x2E) after "defaults".
    EXPECT_EQ(filesIn(QFileInfo(path).absolutePath()),
        (QStringList { QFileInfo(found.keptAs).fileName(), QStringLiteral("defaults.json") }));

    // The next run reads the new file and has nothing to report.
    UserDefaults next(path);
    EXPECT_FALSE(next.unreadableFile().has_value());
    EXPECT_EQ(next.stringArray(QStringLiteral("excludedBundleIds")), QStringList { QStringLiteral("com.x") });
}

// A binary blob with an explicit length so the bytes after the leading NUL are kept, a cut-off
// file, valid JSON that is an array or a bare string and so no object, and an empty file all count
// as unreadable; the last argument names each instance after its param.
INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableSettingsTest,
    testing::Values(Unreadable { "garbage", QByteArray("\x00\xff\xfe{\"retentionDays\"\x01\x02 binary", 27) },
        Unreadable { "truncated", "{\n    \"hasAcceptedEULA\": true,\n    \"excludedBundleIds\": [\n        \"com.exa" },
        Unreadable { "array", "[{\"hasAcceptedEULA\": true}, {\"retentionDays\": 30}]" },
        Unreadable { "string", "\"hasAcceptedEULA\"" },
        Unreadable { "empty", "" }),
    [](const testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

TEST(UserDefaults, UnreadableFilesOfTheSameSecondKeepDistinctNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    QStringList kept;
    // Each loop writes fresh bytes at the path that the previous run moved away; the three runs
    // usually fall within one second, so the timestamp alone cannot keep the names apart.
    for (const QByteArray& bytes : { QByteArray("first ["), QByteArray("second ["), QByteArray("third [") }) {
        writeBytes(path, bytes);
        UserDefaults d(path);
        ASSERT_TRUE(d.unreadableFile().has_value());
        EXPECT_EQ(fileBytes(d.unreadableFile()->keptAs), bytes);
        kept << d.unreadableFile()->keptAs;
    }
    // Three distinct names, and all three files still present: no kept file overwrote another.
    EXPECT_EQ(QSet<QString>(kept.begin(), kept.end()).size(), 3);
    for (const QString& k : kept)
        EXPECT_TRUE(QFile::exists(k)) << k.toStdString();
}

TEST(UserDefaults, UnreadableFileThatCannotBeMovedIsNeverWritten)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Brindlecast"));
    const QString path = folder + QStringLiteral("/defaults.json");
    const QByteArray bytes("{\"hasAcceptedEULA\": tru");
    writeBytes(path, bytes);
    // The folder is made read-and-execute only, so the unreadable file cannot be renamed inside
    // it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    UserDefaults d(path);
    ASSERT_TRUE(d.unreadableFile().has_value());
    // With the move failing, keptAs stays empty and the reason says so.
    EXPECT_TRUE(d.unreadableFile()->keptAs.isEmpty());
    EXPECT_TRUE(d.unreadableFile()->reason.contains(QStringLiteral("could not be moved aside")))
        << d.unreadableFile()->reason.toStdString();
    // The run goes on with its settings in memory, also once the folder is writable again.
    d.setBool(QStringLiteral("hasAcceptedEULA"), true);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    d.setInteger(QStringLiteral("retentionDays"), 7);
    EXPECT_TRUE(d.boolean(QStringLiteral("hasAcceptedEULA")));
    EXPECT_EQ(d.integer(QStringLiteral("retentionDays")), 7);
    // Even after the folder is writable again, neither setter writes: the unreadable file keeps
    // its bytes and no other file appears beside it.
    EXPECT_EQ(fileBytes(path), bytes);
    EXPECT_EQ(filesIn(folder), QStringList { QStringLiteral("defaults.json") });
}

// A settings file kept as a link into a folder that has become read-only cannot be saved: the
// values stay in memory, and the first failure is told once, to watchers already there and to
// ones that come later, with where the save was aimed and the system's reason.
TEST(UserDefaults, AFailedSaveIsToldOnce)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    QTemporaryDir dir;
    const QString dotfiles = dir.filePath(QStringLiteral("dotfiles"));
    const QString target = dotfiles + QStringLiteral("/brindlecast.json");
    const QString path = dir.filePath(QStringLiteral("config/Brindlecast/defaults.json"));
    writeBytes(target, R"({"hasAcceptedEULA": true})");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(QFile::link(target, path));
    // The link's target sits in a folder that takes no new files, so a save aimed at the target
    // fails with EACCES.
    ASSERT_TRUE(QFile::setPermissions(dotfiles, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    UserDefaults d(path);
    EXPECT_TRUE(d.boolean(QStringLiteral("hasAcceptedEULA")));
    QList<UserDefaults::SaveFailure> told;
    // The watcher is added before any save, and appends each notice it gets to `told`.
    const auto early = std::make_shared<UserDefaults::SaveFailureWatcher>(
        [&told](const UserDefaults::SaveFailure& f) { told.append(f); });
    d.watchSaveFailure(early);
    EXPECT_TRUE(told.isEmpty()) << "nothing failed yet";

    d.setInteger(QStringLiteral("lastSeenUsernotedRecId"), 41);
    d.setInteger(QStringLiteral("lastSeenUsernotedRecId"), 42);
    d.setValues(QJsonObject { { QStringLiteral("retentionDays"), 30 } });
    // Three changes, three failing saves, one notice.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].path, path);
    // `path` is the link as given; `writtenAt` is the file the link leads to, where the save was
    // aimed.
    EXPECT_EQ(told[0].writtenAt, target);
    EXPECT_EQ(told[0].reason, QString::fromLocal8Bit(std::strerror(EACCES)));
    // The value stays in memory although it was never saved, and the target keeps its old bytes.
    EXPECT_EQ(d.integer(QStringLiteral("lastSeenUsernotedRecId")), 42);
    EXPECT_EQ(fileBytes(target), QByteArray(R"({"hasAcceptedEULA": true})"));

    // A watcher that comes later hears of it at once; none hears of it twice.
    const auto late = std::make_shared<UserDefaults::SaveFailureWatcher>(
        [&told](const UserDefaults::SaveFailure& f) { told.append(f); });
    d.watchSaveFailure(late);
    // A watcher added after the failure gets the stored notice at once.
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1].writtenAt, target);
    d.setBool(QStringLiteral("fdaSkipped"), true);
    // A further failing save tells nobody again.
    EXPECT_EQ(told.size(), 2);

    // Once the folder takes files again, the next change saves everything kept.
    ASSERT_TRUE(QFile::setPermissions(dotfiles, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // One change now saves every value kept in memory, including those set while saving failed,
    // and the link itself is kept as a link.
    d.setBool(QStringLiteral("fdaSkipped"), false);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    const QJsonObject saved = readJson(target);
    EXPECT_EQ(saved.value(QStringLiteral("lastSeenUsernotedRecId")).toInteger(), 42);
    EXPECT_EQ(saved.value(QStringLiteral("retentionDays")).toInteger(), 30);
    // A successful save tells no watcher.
    EXPECT_EQ(told.size(), 2);
}

// A settings file that is no link is written at its own name, also in a folder reached through
// one: the failure names no link.
TEST(UserDefaults, AFailedSaveOfAFileThatIsNoLinkNamesNoLink)
{
    BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("dotfiles"));
    const QString linkedFolder = dir.filePath(QStringLiteral("config"));
    writeBytes(folder + QStringLiteral("/defaults.json"), R"({"hasAcceptedEULA": true})");
    ASSERT_TRUE(QFile::link(folder, linkedFolder));
    // Here only the folder is reached through a link; the settings path itself is not a link.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString path = linkedFolder + QStringLiteral("/defaults.json");

    UserDefaults d(path);
    QList<UserDefaults::SaveFailure> told;
    const auto watcher = std::make_shared<UserDefaults::SaveFailureWatcher>(
        [&told](const UserDefaults::SaveFailure& f) { told.append(f); });
    d.watchSaveFailure(watcher);
    d.setInteger(QStringLiteral("lastSeenUsernotedRecId"), 7);
    ASSERT_EQ(told.size(), 1);
    // writtenAt is the path as given, not resolved through the linked folder.
    EXPECT_EQ(told[0].writtenAt, path);
    // Write permission is given back so the file in the folder can be removed when the temporary
    // folder is cleaned up.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// Ids are saved as integers and read back exactly, all 64 bits: through a double, 2^53 + 1 would
// come back as 2^53 and its record be read again at every launch.
TEST(UserDefaults, IntegersKeepAll64BitsThroughTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    // 2^53 + 1 is the first integer a double cannot hold; the extremes and 2^62 + 3 check the ends
    // of the range.
    const QList<qint64> ids = { (qint64(1) << 53) + 1, max, max - 1, min, (qint64(1) << 62) + 3, 7 };
    {
        UserDefaults d(path);
        for (int i = 0; i < ids.size(); ++i)
            d.setInteger(QStringLiteral("id%1").arg(i), ids[i]);
        d.setIntegerArray(QStringLiteral("ids"), ids);
    }
    const QByteArray text = fileBytes(path);
    // 2^53 + 1 and the largest qint64 must appear as exact digits in the text, not as rounded
    // doubles.
    EXPECT_TRUE(text.contains("9007199254740993")) << text.toStdString();
    EXPECT_TRUE(text.contains("9223372036854775807")) << text.toStdString();

    UserDefaults reloaded(path);
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(reloaded.integer(QStringLiteral("id%1").arg(i)), ids[i]) << i;
        // exactInteger() must agree with integer() for every stored id.
        EXPECT_EQ(reloaded.exactInteger(QStringLiteral("id%1").arg(i)), ids[i]) << i;
    }
    EXPECT_EQ(reloaded.integerArray(QStringLiteral("ids")), ids);

    // As another program may write them: whole numbers with a fraction part of zero count, other
    // numbers do not, and no number beyond 64 bits is taken for one.
    writeBytes(path,
        "{\"big\": 9007199254740993, \"list\": [9007199254740993, 9223372036854775807, 4.0],"
        " \"point\": 30.0, \"half\": 1.5, \"huge\": 1e30, \"over\": [9223372036854775808], \"text\": \"5\"}");
    UserDefaults other(path);
    EXPECT_EQ(other.integer(QStringLiteral("big")), 9007199254740993LL);
    // 4.0 is taken as 4 inside a list, beside values that only a full 64-bit parse keeps exact.
    EXPECT_EQ(other.integerArray(QStringLiteral("list")), (QList<qint64> { 9007199254740993LL, max, 4 }));
    EXPECT_EQ(other.exactInteger(QStringLiteral("point")), 30);
    // 1.5 has a fraction, 1e30 is beyond 64 bits, and "5" is text, so exactInteger gives nullopt
    // for each, although integer() would read the string.
    EXPECT_EQ(other.exactInteger(QStringLiteral("half")), std::nullopt);
    EXPECT_EQ(other.exactInteger(QStringLiteral("huge")), std::nullopt);
    EXPECT_EQ(other.exactInteger(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(other.exactInteger(QStringLiteral("absent")), std::nullopt);
    // 9223372036854775808 is one past the largest qint64, so the whole list is rejected.
    EXPECT_EQ(other.integerArray(QStringLiteral("over")), std::nullopt);
}
