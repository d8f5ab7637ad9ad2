/*
 * Tests for app icons. They cover the static key helpers of the resolver and the view, the
 * placeholder initials and colour, and the check for settings senders. They also cover the
 * asynchronous resolver, which runs one lookup per cache key for every view waiting on it and then
 * answers later requests from its cache. Before each test the fixture installs a fake workspace as
 * the shared workspace, with a grey generic icon. Each source of an icon is a solid colour, so the
 * centre pixel of a result shows which source answered. Views call loadIcon to ask the resolver,
 * and the tests poll with waitUntil until the answer has arrived.
 */
#include "support/TestUtil.h"
#include "support/fakes/FakeWorkspace.h"
#include "ui/AppIconResolver.h"
#include "ui/AppIconView.h"

#include <QPixmap>
#include <gtest/gtest.h>
#include <memory>

using bc::AppIconResolver;
using bc::AppIconView;

namespace {

// The side length lets a test make an icon too small to count, as LookupOrder does with 16 pixels.
QIcon solidIcon(const QColor& color, int side = 64)
{
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Integer division picks the middle pixel, for example (18, 18) in a 36x36 image. The fill is
// solid, so any inner pixel would give the same colour.
QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

class AppIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before ownership moves into setShared, so the test can still
        // configure the fake and read its recorded lookups. It points at the object the shared
        // workspace now owns.
        auto ws = std::make_unique<bc::FakeWorkspace>();
        workspace = ws.get();
        // Every lookup that finds nothing falls back to this icon, which the tests recognise as
        // Qt::gray.
        workspace->setGenericIcon(solidIcon(Qt::gray));
        bc::Workspace::setShared(std::move(ws));
    }
    bc::FakeWorkspace* workspace = nullptr;
};

} // namespace

// An unusual identifier such as "app_id_42" gets a cache key built from the name, while its task
// id keeps the identifier. An empty identifier uses the name in both, even an empty name, giving
// "name:". "APP_ID_7" keeps a bundle key, so the check depends on the exact characters and not
// only on the pattern.
TEST(AppIconKeys, CacheKeyAndTaskIdentity)
{
    const struct {
        const char* bundleId;
        const char* appName;
        const char* key;
        const char* task;
    } cases[] = {
        { "com.apple.reminders", "Reminders", "bundle:com.apple.reminders", "bundle:com.apple.reminders" },
        { "app_id_42", "Foo", "name:Foo", "bundle:app_id_42" },
        { "", "Foo", "name:Foo", "name:Foo" },
        { "", "", "name:", "name:" },
        { "APP_ID_7", "Bar", "bundle:APP_ID_7", "bundle:APP_ID_7" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppIconResolver::cacheKey(QString::fromUtf8(c.bundleId), QString::fromUtf8(c.appName)), QString::fromUtf8(c.key));
        EXPECT_EQ(AppIconView::taskId(QString::fromUtf8(c.bundleId), QString::fromUtf8(c.appName)), QString::fromUtf8(c.task));
    }
}

// These rows are the specification for initials: first letters of the first two words, the first
// two letters of a single word in upper case, and fixed results for whitespace, combining marks
// and characters outside the BMP.
TEST(AppIconPlaceholder, InitialsAndColour)
{
    const struct {
        const char* name;
        const char* initials;
    } initials[] = {
        { "Microsoft Teams", "MT" }, { "Mail", "MA" }, { "Google Chrome Canary", "GC" }, { "x", "X" }, { "", "" },
        { "  mail  ", "  " }, { "\tLogin\u00a0Items", "LI" }, { "e\u0301clair", "E\u0301C" }, { "😀 Smile", "😀S" },
    };
    for (const auto& c : initials)
        EXPECT_EQ(AppIconView::initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;

    // The colour follows from the sum of Unicode scalars. For "A" that is 65. For "AB" it is 65 +
    // 66 = 131, and for "Mail" it is 77 + 97 + 105 + 108 = 387. The sums 131 and 387 land on the
    // same orange, so the sum is mapped onto a palette and not used directly.
    const struct {
        const char* name;
        qint64 sum;
        QColor colour;
    } colours[] = {
        { "A", 65, QColor(175, 82, 222) },  // purple
        { "AB", 131, QColor(255, 149, 0) }, // orange
        { "Mail", 387, QColor(255, 149, 0) },
        { "", 0, QColor(0, 122, 255) },     // blue
    };
    for (const auto& c : colours) {
        // The second argument is the starting value of the sum, as the emoji line below shows with
        // a start of 1.
        EXPECT_EQ(AppIconView::unicodeScalarSum(QString::fromUtf8(c.name), 0), c.sum);
        EXPECT_EQ(AppIconView::placeholderColor(QString::fromUtf8(c.name)), c.colour) << c.name;
    }
    // Scalars, not UTF-16 units: U+1F600 counts once.
    EXPECT_EQ(AppIconView::unicodeScalarSum(QString::fromUtf8("😀"), 1), 0x1F600 + 1);
}

// The identifier is compared without regard to case ("LOGIN.ITEMS"). The name is trimmed of tabs
// and wide spaces, then matched whole, so "Preferences" is a settings sender and "My Preferences"
// is not. Two empty strings give false.
TEST(AppIconSettings, SettingsLikeSenders)
{
    const struct {
        const char* name;
        const char* id;
        bool expected;
    } cases[] = {
        { "", "com.apple.SystemSettings", true }, { "", "LOGIN.ITEMS", true }, { " \tLogin Items\u2003", "", true },
        { "New Background Items Added", "", true }, { "Preferences", "", true }, { "My Preferences", "", false },
        { "Mail", "com.apple.mail", false }, { "", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppIconResolver::isSystemSettingsSender(QString::fromUtf8(c.name), QString::fromUtf8(c.id)), c.expected)
            << c.name << " / " << c.id;
}

// Three views and one plain callback ask for the same key while its lookup runs. One lookup and
// one path lookup in the fake must serve all four.
TEST_F(AppIconTest, OneLookupPerKeyReachesEveryWaitingView)
{
    workspace->setInstalledApps({ { QStringLiteral("com.example.red"), QStringLiteral("Red"), {}, solidIcon(Qt::red) } });
    AppIconResolver& resolver = AppIconResolver::shared();
    std::vector<std::unique_ptr<AppIconView>> views;
    for (int i = 0; i < 3; ++i) {
        views.push_back(std::make_unique<AppIconView>(QStringLiteral("com.example.red"), QStringLiteral("Red")));
        views.back()->loadIcon();
    }
    int plain = 0;
    // The callback is not run before icon returns, because the key is still marked in flight on
    // the next line.
    resolver.icon(QStringLiteral("com.example.red"), QStringLiteral("Red"), [&](const QImage& image) {
        EXPECT_EQ(image.size(), QSize(36, 36));
        ++plain;
    });
    EXPECT_TRUE(resolver.isInFlight(QStringLiteral("bundle:com.example.red")));
    // ASSERT stops the test if the condition never holds within waitUntil's limit, so later lines
    // never index views that lack an icon.
    ASSERT_TRUE(bctest::waitUntil([&] {
        return plain == 1 && std::all_of(views.begin(), views.end(), [](const auto& v) { return v->hasIcon(); });
    }));
    EXPECT_EQ(resolver.lookupCount(), 1);
    EXPECT_EQ(workspace->pathLookups().count(QStringLiteral("com.example.red")), 1);
    EXPECT_EQ(centre(views[0]->icon()), QColor(Qt::red));
    // Once answered, the key leaves the in-flight set, so new requests read the cache instead of
    // joining a wait.
    EXPECT_FALSE(resolver.isInFlight(QStringLiteral("bundle:com.example.red")));

    // Later requests are answered from the cache, before returning; a new view starts with it.
    bool atOnce = false;
    // A cache hit calls back synchronously, so atOnce is already true on the next line.
    resolver.icon(QStringLiteral("com.example.red"), QStringLiteral("Red"), [&](const QImage&) { atOnce = true; });
    EXPECT_TRUE(atOnce);
    // A view built after the cache is filled starts with the icon, and its loadIcon starts no new
    // lookup, so the count stays at 1.
    AppIconView late(QStringLiteral("com.example.red"), QStringLiteral("Red"));
    EXPECT_TRUE(late.hasIcon());
    late.loadIcon();
    EXPECT_EQ(resolver.lookupCount(), 1);
}

// The fake cannot resolve this identifier to a path, so it is never looked up by path. The name
// lookup finds nothing installed, and the generic icon is cached under "name:Foo".
TEST_F(AppIconTest, UnresolvedIdentifiersAreLookedUpByName)
{
    AppIconResolver& resolver = AppIconResolver::shared();
    QImage got;
    resolver.icon(QStringLiteral("app_id_42"), QStringLiteral("Foo"), [&](const QImage& image) { got = image; });
    ASSERT_TRUE(bctest::waitUntil([&] { return !got.isNull(); }));
    EXPECT_FALSE(workspace->pathLookups().contains(QStringLiteral("app_id_42")));
    EXPECT_TRUE(workspace->nameLookups().contains(QStringLiteral("Foo")));
    EXPECT_EQ(centre(got), QColor(Qt::gray)); // the generic icon, cached under the name
    EXPECT_TRUE(resolver.cachedIcon(QStringLiteral("name:Foo")));

    // Installed later: the generic icon stays the answer for the rest of the run.
    workspace->addInstalledApp({ {}, QStringLiteral("Foo"), {}, solidIcon(Qt::blue) });
    // The cached generic answer is not looked up again after the app appears, so a new view still
    // shows grey and not blue.
    AppIconView view(QStringLiteral("app_id_42"), QStringLiteral("Foo"));
    EXPECT_EQ(centre(view.icon()), QColor(Qt::gray));
}

// The 16-pixel installed icon is passed over and the running app's 12-pixel icon is used, so the
// size rule applies to installed icons here. The name match is exact: "named" finds nothing and
// falls back to grey.
TEST_F(AppIconTest, LookupOrder)
{
    // A tiny installed icon does not count; the running app's icon comes next.
    workspace->setInstalledApps({ { QStringLiteral("com.example.tiny"), QStringLiteral("Tiny"), {}, solidIcon(Qt::red, 16) },
        { {}, QStringLiteral("Named"), {}, solidIcon(Qt::green) } });
    workspace->setRunningApps({ { QStringLiteral("com.example.tiny"), QStringLiteral("Tiny"), 42, solidIcon(Qt::blue, 12) } });
    EXPECT_EQ(centre(AppIconResolver::resolveIcon(QStringLiteral("com.example.tiny"), QStringLiteral("Tiny"))), QColor(Qt::blue));
    // Unknown identifier: found by its exact name among the installed apps.
    EXPECT_EQ(centre(AppIconResolver::resolveIcon(QStringLiteral("com.example.none"), QStringLiteral("Named"))), QColor(Qt::green));
    EXPECT_EQ(centre(AppIconResolver::resolveIcon(QStringLiteral("com.example.none"), QStringLiteral("named"))), QColor(Qt::gray));
    // Nothing at all from the desktop: a drawn generic icon, never a null image.
    workspace->setGenericIcon({});
    // Even with an empty generic icon and empty identifiers, resolveIcon draws a 36x36 image, so
    // callers need no null check.
    const QImage drawn = AppIconResolver::resolveIcon({}, {});
    EXPECT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.size(), QSize(36, 36));
}

// The view named gone is destroyed while waiting. The view named moved switches from app A to app
// B. That makes two lookups, and A's answer is cached even though no view waits for it any more.
TEST_F(AppIconTest, AViewThatGoesAwayOrChangesAppStopsWaiting)
{
    workspace->setInstalledApps({ { QStringLiteral("com.example.a"), QStringLiteral("A"), {}, solidIcon(Qt::red) },
        { QStringLiteral("com.example.b"), QStringLiteral("B"), {}, solidIcon(Qt::blue) } });
    AppIconResolver& resolver = AppIconResolver::shared();
    auto gone = std::make_unique<AppIconView>(QStringLiteral("com.example.a"), QStringLiteral("A"));
    gone->loadIcon();
    AppIconView moved(QStringLiteral("com.example.a"), QStringLiteral("A"));
    moved.loadIcon();
    moved.setApp(QStringLiteral("com.example.b"), QStringLiteral("B"));
    moved.loadIcon();
    gone.reset();
    ASSERT_TRUE(bctest::waitUntil([&] {
        return resolver.cachedIcon(QStringLiteral("bundle:com.example.a")) && moved.hasIcon();
    }));
    // Any late delivery for A runs here, so a red icon written over moved would fail the blue
    // check below.
    QCoreApplication::processEvents();
    EXPECT_EQ(centre(moved.icon()), QColor(Qt::blue));
    EXPECT_EQ(resolver.lookupCount(), 2);
}

// With an empty name the scalar sum is 0, which maps to the blue of the colour table, and the
// initials are empty, so no text covers the centre pixel (9, 9) of the 18x18 grab.
TEST_F(AppIconTest, PlaceholderPaintsUntilTheIconArrives)
{
    AppIconView view { QString(), QString() };
    view.resize(18, 18);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(9, 9), QColor(0, 122, 255)); // blue square, no text
}
