/*
 * Tests the inline banner in three parts. The first covers its two factories, the icon, style,
 * title and subtitle they build, and the background opacity of each style. The second covers the
 * strip, which holds one banner at a time and clears it when its time on a fake clock runs out;
 * time moves only when a test advances that clock. The third covers the view, which is bound to a
 * strip and checked through its hidden state and its labels, so that what the strip holds is what
 * the view shows.
 */
#include "ArchiveTestUtil.h"
#include "archive/InlineBanner.h"
#include "support/fakes/FakeClock.h"
#include "ui/OutsideText.h"
#include "archive/InlineBannerStrip.h"
#include "archive/InlineBannerView.h"
#include "platform/L10n.h"

#include <QLabel>
#include <gtest/gtest.h>

using bc::InlineBanner;
using bctest::notification;

TEST(InlineBanner, Factories)
{
    const auto opened = InlineBanner::deepLinkOpened(QStringLiteral("Slack"));
    EXPECT_EQ(opened.icon, QStringLiteral("arrow.up.forward.app"));
    EXPECT_EQ(opened.style, InlineBanner::Style::info);
    // The title is the localized deep-link text with the app name passed through outsideText, the
    // same treatment the window gives any text it did not write itself.
    EXPECT_EQ(opened.title, bc::L10n::format(QStringLiteral("banner.deepLink.title"), bc::ui::outsideText(QStringLiteral("Slack"))));
    EXPECT_TRUE(opened.title.contains(QStringLiteral("Slack")));

    // With the bare name x the banner takes the unknown-app title, and the identifier shows up in
    // the subtitle to tell such apps apart.
    const auto unknown = InlineBanner::notInstalled(notification().app("x", "app_id_1234").at(archivetest::kBase));
    EXPECT_EQ(unknown.icon, QStringLiteral("questionmark.app"));
    EXPECT_EQ(unknown.style, InlineBanner::Style::warning);
    EXPECT_EQ(unknown.title, bc::L10n::text(QStringLiteral("banner.notInstalled.unknownTitle")));
    EXPECT_TRUE(unknown.subtitle.contains(QStringLiteral("app_id_1234")));

    // A readable name gets the iphone icon and is named in both title and subtitle, whatever the
    // identifier is, including an empty one.
    for (const char* id : { "com.apple.MobileSMS", "APP_ID_5", "" }) {
        const auto missing = InlineBanner::notInstalled(notification().app("Messages", id).at(archivetest::kBase));
        EXPECT_EQ(missing.icon, QStringLiteral("iphone")) << id;
        EXPECT_TRUE(missing.title.contains(QStringLiteral("Messages")));
        EXPECT_TRUE(missing.subtitle.contains(QStringLiteral("Messages")));
    }
    EXPECT_DOUBLE_EQ(InlineBanner::backgroundOpacity(InlineBanner::Style::info), 0.07);
    EXPECT_DOUBLE_EQ(InlineBanner::backgroundOpacity(InlineBanner::Style::warning), 0.09);
}

TEST(InlineBannerStrip, ANewerBannerGetsItsOwnFourSeconds)
{
    bc::FakeClock clock;
    bc::InlineBannerStrip strip(clock);
    strip.showBanner(InlineBanner::deepLinkOpened(QStringLiteral("One")));
    clock.advance(2000);
    const auto second = InlineBanner::deepLinkOpened(QStringLiteral("Two"));
    strip.showBanner(second);
    EXPECT_EQ(strip.banner(), second);
    clock.advance(2000); // 4 s after the first
    EXPECT_EQ(strip.banner(), second);
    // The second banner restarts the four seconds at 2000 ms. It is still shown at 4000 and 5999
    // ms after the first, is gone at 6000, and leaves no timer pending.
    clock.advance(1999);
    EXPECT_TRUE(strip.banner());
    clock.advance(1);
    EXPECT_FALSE(strip.banner());
    EXPECT_EQ(clock.pending(), 0);
}

TEST(InlineBannerStrip, DismissingKeepsTheTimer)
{
    bc::FakeClock clock;
    bc::InlineBannerStrip strip(clock);
    int expired = 0;
    QObject::connect(&strip, &bc::InlineBannerStrip::expired, [&] { ++expired; });
    strip.showBanner(InlineBanner::deepLinkOpened(QStringLiteral("One")));
    // dismiss hides the banner at once but leaves its timer running. When that timer runs out four
    // seconds later, it does not emit expired.
    strip.dismiss();
    EXPECT_FALSE(strip.banner());
    EXPECT_TRUE(strip.hasTimer());
    clock.advance(4000);
    EXPECT_FALSE(strip.hasTimer());
    EXPECT_FALSE(strip.banner());
    EXPECT_EQ(expired, 0);
}

TEST(InlineBannerView, ShowsOutsideTextAsPlainTextAndFollowsTheStrip)
{
    bc::FakeClock clock;
    bc::InlineBannerStrip strip(clock);
    bc::InlineBannerView view;
    view.bind(strip);
    EXPECT_TRUE(view.isHidden());
    // The app name carries markup, which the view must show as literal characters. For that reason
    // every label with text is checked for the plain-text format.
    strip.showBanner(InlineBanner::deepLinkOpened(QStringLiteral("<b>Evil</b>")));
    EXPECT_FALSE(view.isHidden());
    EXPECT_TRUE(view.titleText().contains(QStringLiteral("<b>Evil</b>")));
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    // Emitting the view's dismiss signal clears the strip, and the view hides because it follows
    // the strip.
    emit view.dismissRequested();
    EXPECT_FALSE(strip.banner());
    EXPECT_TRUE(view.isHidden());
    // Painting at a real size after the dismissal checks that drawing with no banner set goes
    // through.
    view.resize(400, 40);
    view.grab(); // paints without a banner style surprise
}
