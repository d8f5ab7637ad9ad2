/*
 * Tests for opening the app behind a notification. They cover the deep-link table keyed by bundle
 * identifier, how event times are read from the body and title, how message ids are extracted and
 * their shape checked, the outcome of each open with the line it prints, and the desktop-entry
 * workspace that finds applications by exact name. The fixture shares a fake workspace that
 * records every link, path and lookup it is asked for. A fake clock is fixed at 10:00 Berlin time,
 * so relative times in the expected values count from that moment. Apps are installed per row and
 * cleared afterwards, because links are only made for installed identifiers.
 */
#include "ArchiveTestUtil.h"
#include "archive/AppLauncher.h"
#include "platform/DesktopWorkspace.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeWorkspace.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <gtest/gtest.h>

using bctest::notification;
using bc::AppLauncher;
using Result = bc::AppLauncher::OpenResult;

namespace {

// Clock times in the text, such as "9:05", are read as wall-clock times in this zone.
const QTimeZone kBerlin("Europe/Berlin");

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto ws = std::make_unique<bc::FakeWorkspace>();
        workspace = ws.get();
        bc::Workspace::setShared(std::move(ws));
    }
    // Only the identifier and name are given. The path and icon stay empty, because these tests
    // only need the app to count as installed.
    void install(const QString& id, const QString& name = {}) { workspace->addInstalledApp({ id, name, {}, {} }); }

    bc::FakeWorkspace* workspace = nullptr;
    bc::FakeClock clock { QDateTime(QDate(2026, 3, 7), QTime(10, 0), kBerlin) };
};

} // namespace

// The calendar link carries epoch seconds. "starts in 15 minutes" gives the clock's now plus 900,
// and text without a time falls back to the notification's timestamp, kBase. A mail link
// percent-encodes the bracketed id ("=" becomes %3D, "+" becomes %2B, "@" becomes %40), and
// without an id it is the bare scheme. The lower-case calendar id gets nothing, so identifiers are
// compared with case.
TEST_F(LauncherTest, DeepLinkTable)
{
    const QString now = QString::number(clock.now().toSecsSinceEpoch());
    const QString fallback = QString::number(archivetest::kBase.toSecsSinceEpoch());
    const struct {
        const char* id;
        const char* body;
        QString link; // empty: none
    } cases[] = {
        { "com.apple.iCal", "starts in 15 minutes", "calshow://" + QString::number(clock.now().toSecsSinceEpoch() + 900) },
        { "com.apple.iCal", "no time here", "calshow://" + fallback },
        { "com.apple.reminders", "", "x-apple-reminderkit://" },
        { "com.apple.mail", "Re: lunch <CAF=x+1@mail.example.com>", "message://CAF%3Dx%2B1%40mail.example.com" },
        { "com.apple.mail", "no id", "message://" },
        { "com.apple.MobileSMS", "", "sms://" },
        { "com.apple.facetime", "", "facetime://" },
        { "com.tinyspeck.slackmacgap", "", "slack://open" },
        { "ru.keepcoder.Telegram", "", "tg://" },
        { "org.telegram.desktop", "", "tg://" },
        { "net.whatsapp.WhatsApp", "", {} },
        { "com.whatsapp.WhatsApp", "", {} },
        { "com.readdle.smartemail", "", "readdle-spark://" },
        { "com.mimestream.Mimestream", "", "mimestream://" },
        { "it.bloop.airmail5", "", "airmail5://" },
        { "com.flexibits.fantastical2.mac", "in 1 minute", "x-fantastical2://show/calendar?date=" + QString::number(clock.now().toSecsSinceEpoch() + 60) },
        { "com.culturedcode.ThingsMac", "", "things:///show?id=today" },
        { "com.omnigroup.OmniFocus3", "", "omnifocus:///forecast" },
        { "net.shinyfrog.bear", "", "bear://" },
        { "com.apple.ical", "", {} },      // compared exactly
        { "com.example.other", "", {} },
    };
    // Adding or removing an entry changes this count, so the rows below must be revisited with it.
    EXPECT_EQ(AppLauncher::deepLinkTableSize(), 17);
    for (const auto& c : cases) {
        const auto n = notification().app(QStringLiteral("App"), QString::fromUtf8(c.id)).body(QString::fromUtf8(c.body)).at(archivetest::kBase).build();
        // Not installed: no link at all.
        EXPECT_FALSE(AppLauncher::deepLinkURL(n, clock, kBerlin)) << c.id;
        install(QString::fromUtf8(c.id));
        const auto link = AppLauncher::deepLinkURL(n, clock, kBerlin);
        EXPECT_EQ(link.value_or(QString()), c.link) << c.id << " / " << c.body;
        // Installs are cleared so the next row starts with nothing installed.
        workspace->setInstalledApps({});
    }
    (void)now;
}

// A relative phrase adds to now and wins over a clock time in the same text: "in 2 hours, at
// 10:30" gives now + 7200. "Today at" keeps a past time. "Tomorrow" is also found in the title. A
// bare time before now moves to the next day, and a time equal to now does not. Hours are not
// range-checked, so 25:00 tomorrow rolls over to 01:00 the day after. "pm" is ignored, and
// "9:05pm" has no word boundary, so it falls back. A count that does not convert counts as zero
// and gives now.
TEST_F(LauncherTest, EventTimePatterns)
{
    const QDateTime now = clock.now();
    const QDateTime fallback = archivetest::kBase;
    const auto at = [](int day, int h, int m) { return QDateTime(QDate(2026, 3, day), QTime(h, m), kBerlin); };
    const struct {
        const char* body;
        const char* title;
        QDateTime expected;
    } cases[] = {
        { "starts in 15 minutes", "", now.addSecs(900) },
        { "in 1 minute", "", now.addSecs(60) },
        { "in 2 hours, at 10:30", "", now.addSecs(7200) },
        { "Meeting Today at 9:05", "", at(7, 9, 5) },      // in the past, kept
        { "", "Tomorrow at 9:05", at(8, 9, 5) },
        { "tomorrow at 25:00", "", at(9, 1, 0) },            // no range test: rolls over
        { "Standup 9:05", "", at(8, 9, 5) },               // before now: the next day
        { "Standup 11:05", "", at(7, 11, 5) },
        { "Standup 10:00", "", at(7, 10, 0) },             // equal to now is not before it
        { "Standup 9:05 pm", "", at(8, 9, 5) },            // read as a 24-hour clock
        { "Standup 9:05pm", "", fallback },                // no word boundary
        { "nothing to see", "", fallback },
        { "in 99999999999999999999 minutes", "", now },    // does not convert: 0
        { "in \u0665 minutes", "", now },                  // a digit, but not one that converts
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLauncher::eventDate(QString::fromUtf8(c.body), QString::fromUtf8(c.title), fallback, now, kBerlin), c.expected)
            << c.body << " / " << c.title;
    // An enormous count gives some time and never stops the program.
    const QDateTime far = AppLauncher::eventDate(QStringLiteral("in 9999999999999999 hours"), {}, fallback, now, kBerlin);
    EXPECT_TRUE(far.isValid());
    EXPECT_GT(far, now);
}

// Extraction skips bracketed text without an "@" and needs text on both sides of one, so "<>" and
// "<a@>" give nothing. The shape check then refuses whitespace, newlines, a second "@", non-ASCII
// letters and the other rows marked false, even though they were extracted.
TEST_F(LauncherTest, MessageIdsAndTheirShape)
{
    const struct {
        const char* text;
        const char* id; // nullptr: none
        bool wellFormed;
    } cases[] = {
        { "Re: <abc@example.com>", "abc@example.com", true },
        { "<not an id> then <a.b@c.d>", "a.b@c.d", true },
        { "<a@[192.168.0.1]>", "a@[192.168.0.1]", true },
        { "<>", nullptr, false },
        { "<a@>", nullptr, false },
        { "<a b@c>", "a b@c", false },
        { "<../../etc@passwd>", "../../etc@passwd", false },
        { "<javascript:alert(1)@x>", "javascript:alert(1)@x", false },
        { "<a@b\nc>", "a@b\nc", false },
        { "<a@b@c>", "a@b@c", false },
        { "<é@example.com>", "é@example.com", false },
    };
    for (const auto& c : cases) {
        const auto id = AppLauncher::messageId(QString::fromUtf8(c.text));
        if (!c.id) {
            EXPECT_FALSE(id) << c.text;
            continue;
        }
        ASSERT_TRUE(id) << c.text;
        EXPECT_EQ(*id, QString::fromUtf8(c.id));
        EXPECT_EQ(AppLauncher::isWellFormedMessageId(*id), c.wellFormed) << c.text;
    }
    // A local part of 300 characters is refused, so the shape check limits the length below 302
    // characters.
    EXPECT_FALSE(AppLauncher::isWellFormedMessageId(QString(300, u'a') + QStringLiteral("@b")));
}

// An id that fails the shape check yields no link, and open falls back to the app itself: nothing
// is opened as a link and exactly one path is opened.
TEST_F(LauncherTest, HostileMessageIdsOpenTheAppWithoutALink)
{
    install(QStringLiteral("com.apple.mail"), QStringLiteral("Mail"));
    for (const char* body : { "<a b@c>", "<x@y\">", "<../../x@y>", "<a@b/../../c>", "<a@b\tc>" }) {
        // The fake's records are cleared so each body is checked on its own calls.
        workspace->clearCalls();
        const auto n = notification().app(QStringLiteral("Mail"), QStringLiteral("com.apple.mail")).body(QString::fromUtf8(body)).at(archivetest::kBase).build();
        EXPECT_FALSE(AppLauncher::deepLinkURL(n, clock)) << body;
        EXPECT_EQ(AppLauncher::open(n, clock), Result::appOpened) << body;
        EXPECT_TRUE(workspace->openedLinks().isEmpty());
        EXPECT_EQ(workspace->openedPaths().size(), 1);
    }
    // A well-formed id that holds link syntax is percent-encoded.
    const auto n = notification().app(QStringLiteral("Mail"), QStringLiteral("com.apple.mail")).body(QStringLiteral("<x/y?z=1&w#q@host>")).at(archivetest::kBase).build();
    const auto link = AppLauncher::deepLinkURL(n, clock);
    ASSERT_TRUE(link);
    EXPECT_EQ(*link, QStringLiteral("message://x%2Fy%3Fz%3D1%26w%23q%40host"));
    // A percent sign stays a percent sign: it cannot smuggle in an encoded byte.
    const auto percent = notification().app(QStringLiteral("Mail"), QStringLiteral("com.apple.mail")).body(QStringLiteral("<%00@x>")).at(archivetest::kBase).build();
    EXPECT_EQ(AppLauncher::deepLinkURL(percent, clock).value_or(QString()), QStringLiteral("message://%2500%40x"));
}

// Each outcome prints exactly one line. An id with a table entry opens its link. An installed id
// without a link opens by bundle id. An unknown id whose name matches an installed app opens by
// path lookup. Anything else is not found and prints the name and id. A newline in the name is
// printed as "?", so a name cannot start a second log line.
TEST_F(LauncherTest, OutcomesAndTheirLines)
{
    install(QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"));
    install(QStringLiteral("net.whatsapp.WhatsApp"), QStringLiteral("WhatsApp"));
    install({}, QStringLiteral("Notes"));
    const struct {
        const char* id;
        const char* name;
        Result result;
        const char* line;
    } cases[] = {
        { "com.tinyspeck.slackmacgap", "Slack", Result::deepLinkOpened, "[AppLauncher] Deep link opened: slack://open\n" },
        { "net.whatsapp.WhatsApp", "WhatsApp", Result::appOpened, "[AppLauncher] Opened WhatsApp via bundle ID\n" },
        { "app_id_7", "Notes", Result::appOpened, "[AppLauncher] Opened Notes via path lookup\n" },
        { "com.example.none", "Ghost", Result::notFound, "[AppLauncher] App not found: Ghost (com.example.none)\n" },
        { "com.example.none", "", Result::notFound, "[AppLauncher] App not found:  (com.example.none)\n" },
        { "x", "Evil\n[AppLauncher] Opened", Result::notFound, "[AppLauncher] App not found: Evil?[AppLauncher] Opened (x)\n" },
    };
    for (const auto& c : cases) {
        // Output is captured around each open, so each row compares only the line that call
        // printed.
        testing::internal::CaptureStdout();
        const auto result = AppLauncher::open(notification().app(QString::fromUtf8(c.name), QString::fromUtf8(c.id)).at(archivetest::kBase), clock);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
    // Of all the rows, only the one with a table entry opened a link.
    EXPECT_EQ(workspace->openedLinks(), QStringList { QStringLiteral("slack://open") });
}

// Names with a path separator, and the names "." and "..", are refused before any name lookup
// reaches the workspace, so nothing is opened.
TEST_F(LauncherTest, AppNamesNeverBecomePaths)
{
    for (const char* name : { "../../bin/sh", "/usr/bin/xterm", "..", ".", "a/b" }) {
        workspace->clearCalls();
        EXPECT_FALSE(AppLauncher::openApp({}, QString::fromUtf8(name))) << name;
        EXPECT_TRUE(workspace->nameLookups().isEmpty()) << name;
        EXPECT_TRUE(workspace->openedPaths().isEmpty());
    }
    // Names with shell syntax are only ever compared with the installed names.
    install({}, QStringLiteral("Tool; rm -rf ~"));
    // Such a name is found only because an installed entry carries exactly that name, and exactly
    // one path is opened.
    EXPECT_TRUE(AppLauncher::openApp({}, QStringLiteral("Tool; rm -rf ~")));
    EXPECT_EQ(workspace->openedPaths().size(), 1);
}

// The real desktop workspace reads .desktop files, including subfolders, under the applications
// folder of the writable generic data location. Only the untranslated Name in the [Desktop Entry]
// group of Type=Application entries matches, and only with exact case. Translated names, Link
// entries and names in other groups do not match. Icons load only for desktop-entry paths, and
// opening refuses other and relative paths.
TEST(DesktopWorkspace, FindsApplicationsByTheirExactName)
{
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(apps + QStringLiteral("/sub")));
    // An ASSERT inside this lambda returns from the lambda only, so a failed open skips the write
    // but the test goes on.
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // A real PNG on disk gives foo.desktop an icon file that loads to a non-null image.
    QImage png(48, 48, QImage::Format_ARGB32);
    png.fill(Qt::red);
    const QString iconPath = apps + "/foo.png";
    ASSERT_TRUE(png.save(iconPath));
    write(apps + "/foo.desktop", "[Desktop Entry]\nType=Application\nName=Foo\nName[de]=Fuu\nExec=foo\nIcon=" + iconPath.toUtf8() + "\n");
    write(apps + "/sub/evil.desktop", "[Desktop Entry]\nType=Application\nName=../evil\nExec=evil\n");
    write(apps + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Bar\nURL=https://example.com\n");
    write(apps + "/other.desktop", "[Other Group]\nName=Foo2\n[Desktop Entry]\nType=Application\nName=Baz\n");
    bc::DesktopWorkspace ws;
    EXPECT_EQ(ws.applicationPathForName(QStringLiteral("Foo")), apps + "/foo.desktop");
    EXPECT_FALSE(ws.applicationPathForName(QStringLiteral("foo")));
    EXPECT_FALSE(ws.applicationPathForName(QStringLiteral("Fuu")));
    EXPECT_FALSE(ws.applicationPathForName(QStringLiteral("Bar")));
    EXPECT_FALSE(ws.applicationPathForName(QStringLiteral("Foo2")));
    EXPECT_FALSE(ws.applicationPathForName(QString()));
    // A name is data: "../evil" finds the entry that carries that name, nothing else.
    EXPECT_EQ(ws.applicationPathForName(QStringLiteral("../evil")), apps + "/sub/evil.desktop");
    EXPECT_FALSE(ws.iconForApplicationPath(apps + "/foo.desktop").isNull());
    EXPECT_TRUE(ws.iconForApplicationPath(QStringLiteral("/etc/passwd")).isNull());
    EXPECT_FALSE(ws.openApplicationAtPath(QStringLiteral("/etc/passwd")));
    EXPECT_FALSE(ws.openApplicationAtPath(QStringLiteral("relative.desktop")));
    // openLink refuses "-rf", a string that looks like a command-line option and not a link.
    EXPECT_FALSE(ws.openLink(QStringLiteral("-rf")));
}
