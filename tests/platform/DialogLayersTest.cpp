/*
 * Tests the alert and save-panel layers: DesktopAlerts is checked against the real QMessageBox it
 * opens, and FakeAlerts and FakeSavePanel against their scripted answers. The desktop tests show a
 * parent window, call present(), and find the box with openBox() right away, so they rely on
 * present() returning before the user answers. The answer comes back later through the callback as
 * the index of the clicked button. The fake tests check that answers are used in order, and that
 * the fakes record what they were asked.
 */
#include "support/fakes/FakeAlerts.h"
#include "support/fakes/FakeSavePanel.h"

#include "support/TestUtil.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// Returns the first visible message box among the top-level widgets, or null when none is showing.
QMessageBox* openBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

TEST(DesktopAlerts, ShowsPlainTextAndAnswersWithTheButtonIndex)
{
    QWidget window;
    window.show();
    DesktopAlerts alerts;
    int answered = -1;
    alerts.present(&window,
                   { Alert::Style::warning, QStringLiteral("<b>Delete?</b>"), QStringLiteral("Tom & Jerry <i>x</i>"),
                     { { QStringLiteral("Delete & Exclude"), AlertButton::Role::destructive },
                       { QStringLiteral("Cancel"), AlertButton::Role::cancel } } },
                   [&](int i) { answered = i; });
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>Delete?</b>"));
    // The message too is shown as it is, never as markup.
    EXPECT_EQ(box->informativeText(), QStringLiteral("Tom & Jerry <i>x</i>"));
    // Looks at the box's own labels as well, so a label that shows either text as rich text fails
    // the test even if textFormat() reports plain text.
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    const auto shows = [&](const QString& text) {
        return std::any_of(labels.begin(), labels.end(),
            [&](QLabel* l) { return l->text() == text && l->textFormat() == Qt::PlainText; });
    };
    EXPECT_TRUE(shows(QStringLiteral("<b>Delete?</b>")));
    EXPECT_TRUE(shows(QStringLiteral("Tom & Jerry <i>x</i>")));
    const auto buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(answered, -1); // nothing waits for the user
    // Clicks Cancel, the second button passed, so the expected answer is index 1; waitUntil allows
    // for an answer that is delivered later through the event loop.
    for (QAbstractButton* b : buttons)
        if (b->text() == QStringLiteral("Cancel"))
            b->click();
    EXPECT_TRUE(bctest::waitUntil([&] { return answered == 1; }));
}

TEST(DesktopAlerts, NoAnswerAfterTheParentIsGone)
{
    int answered = -1;
    {
        QWidget window;
        window.show();
        // The DesktopAlerts object here is a temporary that is gone at the end of the statement,
        // yet the next line expects the box to still be open.
        DesktopAlerts().present(&window, { Alert::Style::critical, QStringLiteral("Failed"), {}, {} },
                                [&](int i) { answered = i; });
        ASSERT_NE(openBox(), nullptr);
    }
    // Runs pending events after the window's scope has ended; by then the box must be closed and
    // the callback never called.
    QCoreApplication::processEvents();
    EXPECT_EQ(openBox(), nullptr);
    EXPECT_EQ(answered, -1);
}

TEST(FakeDialogs, AnswerFromTheScriptInOrder)
{
    FakeAlerts alerts;
    QList<int> answers;
    // The first answer's callback presents a second alert, so answer(1) goes to that one and
    // records 10 + 1 = 11; the third answer finds nothing pending and returns false.
    alerts.present(nullptr, { {}, QStringLiteral("first"), {}, {} }, [&](int i) {
        answers.append(i);
        alerts.present(nullptr, { {}, QStringLiteral("second"), {}, {} }, [&](int j) { answers.append(10 + j); });
    });
    EXPECT_EQ(alerts.pending(), 1);
    EXPECT_TRUE(alerts.answer(0));
    EXPECT_TRUE(alerts.answer(1));
    EXPECT_FALSE(alerts.answer(0));
    EXPECT_EQ(answers, (QList<int> { 0, 11 }));

    FakeSavePanel panel;
    // Only two answers are scripted, yet three calls are made and the third also returns empty;
    // requests records all three calls.
    panel.answers = { QStringLiteral("/tmp/a.csv"), QString() };
    EXPECT_EQ(panel.chooseSaveLocation(nullptr, { QStringLiteral("Export"), QStringLiteral("a.csv"), {}, {} }),
              QStringLiteral("/tmp/a.csv"));
    EXPECT_TRUE(panel.chooseSaveLocation(nullptr, {}).isEmpty());
    EXPECT_TRUE(panel.chooseSaveLocation(nullptr, {}).isEmpty());
    ASSERT_EQ(panel.requests.size(), 3);
    EXPECT_EQ(panel.requests[0].proposedName, QStringLiteral("a.csv"));
}
