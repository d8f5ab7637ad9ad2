/*
 * Tests `BannerScanner`. `collectBanners` walks an element tree from a given depth and returns
 * banner elements in depth-first order. `scanNotificationCenter` reads each window of one process
 * through the accessibility fake, parses each banner it finds and hands each record to a callback,
 * stopping when the cancel flag is set. In these cases a banner is a group with a non-empty
 * description and a static-text child. The fixture builds trees from small helpers, and `chain`
 * places an element at a chosen depth.
 */
#include "capture/BannerScanner.h"
#include "support/fakes/FakeAccessibility.h"

#include <gtest/gtest.h>

using namespace bc;

namespace {

// Every fake element, and the application `scanNotificationCenter` reads, use this one process id.
constexpr qint32 kPid = 321;

class BannerScannerTest : public ::testing::Test {
protected:
    FakeAccessibility ax;

    std::shared_ptr<FakeElement> group(const QString& description = {}) { return ax.element(kPid, ax::kGroupRole, description); }
    std::shared_ptr<FakeElement> text(const QString& value) { return ax.element(kPid, ax::kStaticTextRole, {}, value); }
    std::shared_ptr<FakeElement> banner(const QString& app, const QString& title)
    {
        // The app name is the part of the description before the comma; `ScansWindowsInOrder`
        // checks its bundle id comes out as "mail".
        auto b = group(app + QStringLiteral(", now"));
        b->addChild(text(title));
        return b;
    }
    // A window with `levels` plain groups below it; returns the deepest element.
    std::shared_ptr<FakeElement> chain(const std::shared_ptr<FakeElement>& window, int levels)
    {
        std::shared_ptr<FakeElement> at = window;
        for (int i = 0; i < levels; ++i) {
            auto next = group();
            at->addChild(next);
            at = next;
        }
        return at;
    }
    // By default nothing is cancelled; records are kept in the order the callback receives them.
    QList<CapturedNotification> scan(const std::atomic<bool>& cancelled = std::atomic<bool>(false))
    {
        QList<CapturedNotification> out;
        BannerScanner::scanNotificationCenter(ax, kPid, cancelled, QDateTime::currentDateTime(),
            [&](const CapturedNotification& n) { out.append(n); });
        return out;
    }
};

TEST_F(BannerScannerTest, WalksTwelveLevels)
{
    for (int depth : { 11, 12 }) {
        SCOPED_TRACE(depth);
        auto window = ax.element(kPid, QStringLiteral("AXWindow"));
        // The window is level 0 and `chain(window, depth - 1)` ends at level `depth - 1`, so the
        // banner sits at level `depth`. Level 11 is still searched from a start depth of 0; level
        // 12 is not.
        chain(window, depth - 1)->addChild(banner(QStringLiteral("Mail"), QStringLiteral("deep")));
        EXPECT_EQ(BannerScanner::collectBanners(window, 0).size(), depth == 11 ? 1 : 0);
    }
}

TEST_F(BannerScannerTest, WhatCountsAsABanner)
{
    auto window = ax.element(kPid, QStringLiteral("AXWindow"));
    // No description: not a banner, but its children are searched.
    auto plain = group(QString(""));
    plain->addChild(text(QStringLiteral("stray")));
    auto inner = banner(QStringLiteral("A"), QStringLiteral("inner"));
    plain->addChild(inner);
    window->addChild(plain);
    // A banner's own subtree is not searched.
    auto outer = banner(QStringLiteral("B"), QStringLiteral("outer"));
    // The nested banner C sits inside banner B and is not reported, because a banner's subtree is
    // not searched.
    outer->addChild(banner(QStringLiteral("C"), QStringLiteral("nested")));
    window->addChild(outer);
    // A group with a description but no static text, and a non-group with both: no banners.
    auto buttonsOnly = group(QStringLiteral("D, x"));
    buttonsOnly->addChild(ax.element(kPid, QStringLiteral("AXButton"), {}, QStringLiteral("ok")));
    window->addChild(buttonsOnly);
    auto notGroup = ax.element(kPid, QStringLiteral("AXCell"), QStringLiteral("E, x"));
    notGroup->addChild(text(QStringLiteral("t")));
    window->addChild(notGroup);
    // A failing role or process id closes the subtree.
    auto noRole = group();
    noRole->failAttribute(ax::kRole);
    noRole->addChild(banner(QStringLiteral("F"), QStringLiteral("hidden")));
    window->addChild(noRole);
    auto noPid = group();
    noPid->failPid();
    noPid->addChild(banner(QStringLiteral("G"), QStringLiteral("hidden")));
    window->addChild(noPid);

    // Depth-first order puts `inner` (under the first child) before `outer`. No other element
    // qualifies.
    const QList<AXElement> found = BannerScanner::collectBanners(window, 0);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0], inner);
    EXPECT_EQ(found[1], outer);
}

TEST_F(BannerScannerTest, ScansWindowsInOrder)
{
    auto app = ax.application(kPid);
    for (const char* title : { "first", "second" }) {
        auto window = ax.element(kPid, QStringLiteral("AXWindow"));
        chain(window, 2)->addChild(banner(QStringLiteral("Mail"), QString::fromLatin1(title)));
        app->addWindow(window);
    }
    const QList<CapturedNotification> got = scan();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].title, QStringLiteral("first"));
    EXPECT_EQ(got[1].title, QStringLiteral("second"));
    EXPECT_EQ(got[0].appBundleId, QStringLiteral("mail"));
    // The scanner sets a 2-second messaging timeout on the application it reads.
    EXPECT_DOUBLE_EQ(ax.messagingTimeout(kPid), 2.0);
}

TEST_F(BannerScannerTest, NoWindowsOrCancelledNothing)
{
    EXPECT_TRUE(scan().isEmpty()); // no "AXWindows" at all

    auto app = ax.application(kPid);
    auto window = ax.element(kPid, QStringLiteral("AXWindow"));
    window->addChild(banner(QStringLiteral("Mail"), QStringLiteral("t")));
    app->addWindow(window);
    std::atomic<bool> cancelled(true);
    EXPECT_TRUE(scan(cancelled).isEmpty());
    // With the flag already set, not even one role is requested, so cancelling is checked before
    // the first window is walked.
    EXPECT_EQ(ax.requestCount(ax::kRole), 0); // stopped before the first window

    // A failing window list reads the same as an absent one: no records.
    app->failAttribute(ax::kWindows);
    EXPECT_TRUE(scan().isEmpty());
}

TEST_F(BannerScannerTest, CancelStopsBeforeTheNextBanner)
{
    auto app = ax.application(kPid);
    auto window = ax.element(kPid, QStringLiteral("AXWindow"));
    window->addChild(banner(QStringLiteral("Mail"), QStringLiteral("one")));
    window->addChild(banner(QStringLiteral("Mail"), QStringLiteral("two")));
    app->addWindow(window);
    std::atomic<bool> cancelled(false);
    QList<CapturedNotification> got;
    // The callback sets the flag after the first record, and the second banner in the same window
    // is not delivered. Cancelling is therefore checked between banners, not only between windows.
    BannerScanner::scanNotificationCenter(ax, kPid, cancelled, QDateTime::currentDateTime(), [&](const CapturedNotification& n) {
        got.append(n);
        cancelled = true;
    });
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].title, QStringLiteral("one"));
}

} // namespace
