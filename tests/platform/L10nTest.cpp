/*
 * Tests L10n: printf-style filling of sequential and numbered arguments by formatString,
 * fixed-point output that ignores the process locale, falling back to the key when there is no
 * text, and picking the ".one" text for a count of one. One test also scans the source tree. It
 * requires every literal key passed to L10n::text or L10n::format to exist both in the English
 * JSON tables on disk and in the tables built into the program.
 */
#include "platform/L10n.h"

#include "support/TestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>

using bc::L10n;

TEST(L10n, FormatStringForms)
{
    struct Case {
        const char* format;
        QVariantList args;
        const char* expected;
    };
    // Worked cases: "%2$@ has %1$lld" takes the second argument first; "%%" gives one percent
    // sign; a second %@ with only one argument gives an empty string; "%k" is copied as it stands;
    // numbered positions past the list, even a huge one, give empty strings instead of failing.
    const Case cases[] = {
        { "%@ from %@", { QStringLiteral("Mail"), QStringLiteral("Anna") }, "Mail from Anna" },
        { "%lld notifications", { qint64(1234567890123) }, "1234567890123 notifications" },
        { "%d of %ld", { 3, qint64(7) }, "3 of 7" },
        { "100%% sure, %d%%", { 50 }, "100% sure, 50%" },
        { "%2$@ has %1$lld", { qint64(4), QStringLiteral("Slack") }, "Slack has 4" },
        { "%1$@, %1$@ again", { QStringLiteral("x") }, "x, x again" },
        { "%.1f KB", { 1.5 }, "1.5 KB" },
        { "%.2f MB", { 2.0 }, "2.00 MB" },
        { "%@ and %@", { QStringLiteral("only") }, "only and " },        // a missing argument is empty
        { "%s!", { QStringLiteral("hi") }, "hi!" },
        { "%k stays, %@ fills", { QStringLiteral("b") }, "%k stays, b fills" }, // unknown conversion kept once
        { "ends with %", {}, "ends with %" },
        { "%@", { 42 }, "42" },
        { "%99999999999$@|%3$@", { QStringLiteral("a") }, "|" },         // positions beyond the arguments
        { "<b>%@</b>", { QStringLiteral("%d") }, "<b>%d</b>" },          // arguments are not formats
    };
    for (const Case& c : cases)
        EXPECT_EQ(L10n::formatString(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

TEST(L10n, FixedPointIgnoresProcessLocale)
{
    // The snprintf check proves the switch took effect, because 1.5 prints as "1,5". Only then
    // does formatString printing "1.5" show that it does not follow the process locale.
    bctest::ScopedCLocale german("de_DE.UTF-8");
    if (!german.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    ASSERT_STREQ(buf, "1,5") << "the locale switch should affect printf";
    EXPECT_EQ(L10n::formatString(QStringLiteral("%.1f KB"), { 1.5 }), QStringLiteral("1.5 KB"));
    EXPECT_EQ(L10n::formatString(QStringLiteral("%@"), { 2.25 }), QStringLiteral("2.25"));
}

TEST(L10n, MissingKeyShowsKey)
{
    EXPECT_FALSE(L10n::has(QStringLiteral("no.such.key")));
    EXPECT_EQ(L10n::text(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
    // With no text for the key, the key itself is used as the format, so its %@ is still filled.
    EXPECT_EQ(L10n::format(QStringLiteral("no.such.key %@"), QStringLiteral("x")), QStringLiteral("no.such.key x"));
}

// Every key the program looks up must have an English text, and every table must be a flat
// object of strings.
TEST(L10n, EveryKeyInSourcesHasEnglishText)
{
    // If the source tree is not found, no files are scanned and no key is checked; the files > 10
    // check at the end catches that.
    const QString root = bctest::sourceDir();
    QDirIterator tables(root + QStringLiteral("/resources/strings/en"), { QStringLiteral("*.json") }, QDir::Files);
    QSet<QString> tableKeys;
    while (tables.hasNext()) {
        const QString path = tables.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        QJsonParseError err {};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        ASSERT_EQ(err.error, QJsonParseError::NoError) << path.toStdString() << ": " << err.errorString().toStdString();
        ASSERT_TRUE(doc.isObject()) << path.toStdString();
        // Each table on disk must also be compiled in as a Qt resource under :/strings/en/ with
        // the same file name.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/strings/en/") + QFileInfo(path).fileName()))
            << path.toStdString() << " is not built into the program";
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            EXPECT_TRUE(it.value().isString()) << path.toStdString() << ": " << it.key().toStdString();
            EXPECT_FALSE(tableKeys.contains(it.key())) << "key in two tables: " << it.key().toStdString();
            tableKeys.insert(it.key());
        }
    }

    // Matches L10n::text( or L10n::format( followed by a string literal, which may be wrapped in
    // QStringLiteral( or carry a u prefix. Group 1 captures the literal's body, including escaped
    // characters. Keys that are not written as literals are not seen.
    static const QRegularExpression use(QStringLiteral(
        R"re(L10n::(?:text|format)\(\s*(?:QStringLiteral\(|u)?\s*"((?:[^"\\]|\\.)+)")re"));
    int files = 0;
    QDirIterator sources(root + QStringLiteral("/src"), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
        QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString path = sources.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ++files;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = use.globalMatch(text); it.hasNext();) {
            const QString key = it.next().captured(1);
            if (key.endsWith(u'.') || key.contains(u'%'))
                continue; // completed at run time; the callers' own tests check those keys
            EXPECT_TRUE(tableKeys.contains(key)) << QDir(root).relativeFilePath(path).toStdString()
                                                 << " uses \"" << key.toStdString() << "\" with no English text";
            // Checking both the JSON on disk and the built-in table tells a stale build apart from
            // a text that is truly missing.
            EXPECT_TRUE(L10n::has(key)) << key.toStdString() << " is not in the built-in table (rebuild?)";
        }
    }
    EXPECT_GT(files, 10) << "the source tree was not found at " << root.toStdString();
}

// A count of one takes the table's ".one" text where there is one; other counts and keys
// without such a text keep the plain one.
TEST(L10n, CountOfOneTakesTheSingularText)
{
    // 1 picks the ".one" text; 0 and 2 keep the plain text, and an int count is treated the same
    // as a qint64.
    EXPECT_EQ(L10n::format(QStringLiteral("toolbar.notifCount"), qint64(1)), QStringLiteral("1 notification"));
    EXPECT_EQ(L10n::format(QStringLiteral("toolbar.notifCount"), qint64(0)), QStringLiteral("0 notifications"));
    EXPECT_EQ(L10n::format(QStringLiteral("toolbar.notifCount"), 2), QStringLiteral("2 notifications"));
    // A count of one still gives a proper result for a key that has no ".one" text, through the
    // plain text.
    EXPECT_EQ(L10n::format(QStringLiteral("selection.count"), 1), QStringLiteral("1 selected"));
    EXPECT_EQ(L10n::format(QStringLiteral("no.such.key %@"), QStringLiteral("x")), QStringLiteral("no.such.key x"));
}
