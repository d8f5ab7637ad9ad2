// The privacy notice and the shared action that opens it.

#include "PreferencesHarness.h"

#include "preferences/PrivacyNoticeView.h"
#include "ui/Ui.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace bc;
using namespace bctest;

TEST_F(PreferencesTest, ReviewPrivacyNoticeOpensAFreshNoticeEachTime)
{
    // No delegate exists at the start, so reviewPrivacyNotice has nowhere to open a window.
    ASSERT_EQ(AppDelegate::current(), nullptr);
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    reviewPrivacyNotice(); // no delegate: nothing
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), before);

    AppDelegate& d = makeDelegate();
    // Kept to show below that opening the notice leaves this setting alone.
    const bool seen = PreferencesStore::shared().hasSeenPrivacyNotice();
    reviewPrivacyNotice();
    // A QPointer, so it reads null if the first notice is destroyed.
    QPointer<QWidget> first = d.window(AppDelegate::WindowField::privacyNotice);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(520, 560));
    EXPECT_EQ(first->windowTitle(), L10n::text("window.title.privacy"));
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMaximizeButtonHint);

    // A second request replaces the first notice with a new window.
    reviewPrivacyNotice();
    settle();
    QWidget* second = d.window(AppDelegate::WindowField::privacyNotice);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(!first || !first->isVisible()) << "the older notice is closed";
    EXPECT_NE(second, first.data());

    // Return closes it, as its button does; the next request builds a new one.
    auto* view = static_cast<PrivacyNoticeView*>(second);
    EXPECT_EQ(view->continueButton()->text(), L10n::text("action.close"));
    second->activateWindow();
    // Return must act as the Close button, and the delegate's field is cleared once the notice is
    // gone.
    QTest::keyClick(second, Qt::Key_Return);
    settle();
    EXPECT_EQ(d.window(AppDelegate::WindowField::privacyNotice), nullptr);
    reviewPrivacyNotice();
    EXPECT_NE(d.window(AppDelegate::WindowField::privacyNotice), nullptr);
    EXPECT_EQ(PreferencesStore::shared().hasSeenPrivacyNotice(), seen) << "reading the notice changes no setting";
}

TEST(PrivacyNotice, OnlyTheBlocksScroll)
{
    // A non-modal notice: its button reads Close, while the modal one below reads Understood.
    PrivacyNoticeView view(false, [] {});
    view.resize(520, 560);
    view.show();
    settle();
    auto* area = qobject_cast<QScrollArea*>(view.blocksArea());
    ASSERT_NE(area, nullptr);
    QStringList titles;
    for (ui::Label* l : view.findChildren<ui::Label*>())
        titles << l->text();
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(titles.contains(L10n::text(QStringLiteral("privacy.block%1.title").arg(i)))) << i;
        EXPECT_TRUE(titles.contains(L10n::text(QStringLiteral("privacy.block%1.text").arg(i)))) << i;
    }
    // At this height the five blocks do not fit: they scroll, the rest stays.
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    // The button's place before scrolling, to show that it sits outside the scrolled area.
    const QPoint buttonAt = view.continueButton()->mapTo(&view, QPoint());
    QTest::mouseMove(area->viewport(), area->viewport()->rect().center());
    // A wheel delta of -360, three notches down at 120 per notch, sent to the viewport.
    QWheelEvent wheel(QPointF(area->viewport()->rect().center()), QPointF(area->viewport()->mapToGlobal(area->viewport()->rect().center())),
        QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
    settle();
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.continueButton()->mapTo(&view, QPoint()), buttonAt);
    EXPECT_TRUE(view.continueButton()->isVisible());
    // The button's bottom edge lies within the window, not cut off.
    EXPECT_LE(view.continueButton()->mapTo(&view, QPoint(0, view.continueButton()->height())).y(), view.height());

    PrivacyNoticeView modal(true, [] {});
    EXPECT_EQ(modal.continueButton()->text(), L10n::text("privacy.notice.btn.understood"));
}
