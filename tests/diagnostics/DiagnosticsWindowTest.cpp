// The diagnostics window as a user meets it: one window found by its title, the header, the
// status cards and countdown, the pills, the text filter, Clear, and the live log's rows.

#include "DiagnosticsFixture.h"

#include "diagnostics/DatabaseSectionView.h"
#include "diagnostics/DiagActionButton.h"
#include "diagnostics/DiagnosticsLogModel.h"
#include "diagnostics/DiagnosticsView.h"
#include "diagnostics/DiagnosticsWindow.h"
#include "diagnostics/FilterPill.h"
#include "diagnostics/LogListView.h"
#include "diagnostics/LogRow.h"
#include "diagnostics/PollCard.h"
#include "diagnostics/PulsingSymbol.h"
#include "diagnostics/StatusCard.h"
#include "diagnostics/DiagnosticsStyle.h"
#include "platform/Appearance.h"
#include "platform/L10n.h"
#include "store/CofraStore.h"
#include "support/fakes/FakeClock.h"
#include "ui/PlainButton.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

using namespace bc;
using namespace bctest;

namespace {

class DiagnosticsWindowTest : public testing::Test {
protected:
    FakeClock clock { QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 42)) };
    DiagnosticsStore store { clock, []() -> CofraStore& { return CofraStore::shared(); } };
    std::unique_ptr<DiagnosticsView> view;

    DiagnosticsView& open(QSize size = { 760, 640 })
    {
        view = std::make_unique<DiagnosticsView>(store, CofraStore::shared());
        view->resize(size);
        view->show();
        EXPECT_TRUE(waitUntil([&] { return view->isVisible(); }));
        QCoreApplication::processEvents();
        return *view;
    }

    QStringList shownMessages() const
    {
        QStringList out;
        for (const auto& e : view->filteredEntries())
            out << e.message;
        return out;
    }

    // Whether a widget lies fully inside the view.
    bool inside(QWidget* w) const
    {
        const QRect r(w->mapTo(view.get(), QPoint(0, 0)), w->size());
        return w->isVisible() && view->rect().contains(r);
    }
};

int windowsTitled(const QString& title)
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->windowTitle() == title;
    return n;
}

} // namespace

TEST(DiagnosticsWindowOpening, SecondRequestBringsTheSameWindowAndClosingForgetsIt)
{
    openDiagnosticsWindow();
    QPointer<QWidget> first = findDiagnosticsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Brindlecast Diagnostics");
    EXPECT_EQ(first->size(), QSize(760, 640));
    EXPECT_TRUE(first->isVisible());
    auto* view = qobject_cast<DiagnosticsView*>(first.data());
    ASSERT_NE(view, nullptr);
    view->filterField()->setText("AX");
    view->pillClicked(DiagnosticEntry::Category::legacy);

    first->showMinimized();
    openDiagnosticsWindow();
    EXPECT_EQ(findDiagnosticsWindow(), first.data());
    EXPECT_EQ(windowsTitled("Brindlecast Diagnostics"), 1);
    EXPECT_FALSE(first->isMinimized());

    // Closed, it is gone; the next one starts unfiltered.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(findDiagnosticsWindow(), nullptr);
    openDiagnosticsWindow();
    auto* second = qobject_cast<DiagnosticsView*>(findDiagnosticsWindow());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->selectedCategory().has_value());
    EXPECT_TRUE(second->searchText().isEmpty());
    EXPECT_TRUE(second->filterField()->text().isEmpty());
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DiagnosticsWindowTest, PillsTextFilterCountAndClear)
{
    store.log("Polling usernoted DB (ts: 0.0)", Level::activity, Category::usernoted);
    store.log("Notification from [Feedback]", Level::success, Category::ax);
    store.log("Legacy database not found", Level::warning, Category::legacy);
    store.log("Cofra loaded — 3 notifications", Level::success, Category::cofra);
    store.setCapturedTotal(3);
    DiagnosticsView& v = open();
    EXPECT_EQ(v.capturedLabel()->text(), "3 captured");
    EXPECT_EQ(v.countLabel()->text(), "4 entries");
    EXPECT_TRUE(v.allPill()->isActive());

    click(v.pill(Category::legacy));
    EXPECT_EQ(v.selectedCategory(), Category::legacy);
    EXPECT_TRUE(v.pill(Category::legacy)->isActive());
    EXPECT_FALSE(v.allPill()->isActive());
    EXPECT_EQ(v.countLabel()->text(), "1 entry");
    // A click on the active pill clears the filter.
    click(v.pill(Category::legacy));
    EXPECT_FALSE(v.selectedCategory().has_value());
    EXPECT_TRUE(v.allPill()->isActive());
    click(v.pill(Category::legacy));
    click(v.pill(Category::ax));
    EXPECT_EQ(v.selectedCategory(), Category::ax);
    EXPECT_FALSE(v.pill(Category::legacy)->isActive());
    click(v.allPill());
    EXPECT_FALSE(v.selectedCategory().has_value());

    // Typing in the filter field.
    click(v.filterField());
    QTest::keyClicks(v.filterField(), "db");
    EXPECT_EQ(v.searchText(), "db");
    EXPECT_EQ(shownMessages(), (QStringList { "Notification from [Feedback]", "Polling usernoted DB (ts: 0.0)" }));
    EXPECT_EQ(v.countLabel()->text(), "2 entries");
    EXPECT_EQ(v.logList()->model()->rowCount(), 2);
    click(v.pill(Category::ax));
    EXPECT_EQ(shownMessages(), QStringList { "Notification from [Feedback]" });
    QTest::keyClicks(v.filterField(), "zz");
    EXPECT_EQ(v.countLabel()->text(), "0 entries");
    EXPECT_EQ(v.logList()->model()->rowCount(), 0);

    // Clear empties the log and nothing else.
    store.setLastSeenRecId(77);
    v.filterField()->clear();
    click(v.clearButton());
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(v.countLabel()->text(), "0 entries");
    EXPECT_EQ(v.capturedLabel()->text(), "3 captured");
    EXPECT_EQ(store.capturedTotal(), 3);
    EXPECT_EQ(store.lastSeenRecId(), 77);
    // New lines come in live at the top, through the filter still set.
    store.log("Notification from [Mail]", Level::success, Category::ax);
    store.log("Poll complete — no new records", Level::info, Category::usernoted);
    EXPECT_EQ(shownMessages(), QStringList { "Notification from [Mail]" });
    store.setCapturedTotal(4);
    EXPECT_EQ(v.capturedLabel()->text(), "4 captured");
}

TEST_F(DiagnosticsWindowTest, CardsAndCountdownFollowTheStore)
{
    DiagnosticsView& v = open();
    const QList<StatusCard*> cards = v.statusCards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->value(), "Initializing...");
    EXPECT_EQ(cards[1]->value(), "Initializing...");
    EXPECT_EQ(cards[2]->value(), QString::fromUtf8("0 total \u00B7 cursor 0"));
    EXPECT_EQ(cards[0]->title(), "AXObserver");
    PollCard* poll = v.pollCard();
    EXPECT_EQ(poll->valueText(), "idle");
    EXPECT_DOUBLE_EQ(poll->shownProgress(), 1.0);

    store.setAxStatus("Active (pid 4242)");
    store.setDbStatus("Polling every 30s");
    store.setLastSeenRecId(1234567);
    EXPECT_EQ(cards[0]->value(), "Active (pid 4242)");
    EXPECT_EQ(cards[1]->value(), "Polling every 30s");
    EXPECT_EQ(cards[2]->value(), QString::fromUtf8("0 total \u00B7 cursor 1234567"));
    EXPECT_EQ(DiagnosticsView::recordsText(1234, 987), QString::fromUtf8("1234 total \u00B7 cursor 987"));
    EXPECT_EQ(DiagnosticsView::recordsText(-5, 0), QString::fromUtf8("-5 total \u00B7 cursor 0"));

    // A long status stays on one line, cut at its end.
    const int height = cards[0]->height();
    store.setAxStatus(QString(400, u'w') + "\nmore");
    QCoreApplication::processEvents();
    EXPECT_TRUE(cards[0]->shownValue().endsWith(QChar(0x2026)) || cards[0]->shownValue().contains(QChar(0x2026)));
    EXPECT_FALSE(cards[0]->shownValue().contains(u'\n'));
    EXPECT_EQ(cards[0]->height(), height);

    // The first start of the countdown empties the ring at once.
    store.startPollCountdown();
    EXPECT_EQ(poll->valueText(), "30s");
    EXPECT_DOUBLE_EQ(poll->shownProgress(), 0.0);
    clock.advance(1000);
    EXPECT_EQ(poll->valueText(), "29s");
    EXPECT_NEAR(poll->progress(), 1.0 / 30, 1e-9);
    // Each second moves the ring over one second.
    EXPECT_LT(poll->shownProgress(), poll->progress());
    EXPECT_TRUE(waitUntil([&] { return poll->shownProgress() == poll->progress(); }, 3000));
    clock.advance(17000);
    EXPECT_EQ(poll->valueText(), "12s");
    EXPECT_NEAR(poll->progress(), 0.6, 1e-9);
    EXPECT_TRUE(waitUntil([&] { return poll->shownProgress() == poll->progress(); }, 3000));
    // A new poll sets it back to 30.
    store.startPollCountdown();
    EXPECT_EQ(poll->valueText(), "30s");
    EXPECT_GT(poll->shownProgress(), 0.5);
    EXPECT_TRUE(waitUntil([&] { return poll->shownProgress() == 0.0; }, 3000));
    clock.advance(30000);
    EXPECT_EQ(poll->valueText(), "idle");
    EXPECT_FALSE(store.isPolling());
    EXPECT_TRUE(waitUntil([&] { return poll->shownProgress() == 1.0; }, 3000));
    EXPECT_DOUBLE_EQ(PollCard::progressFor(12.0, false), 1.0);
}

// The header's antenna pulses from full strength to 35 % and back, and the window's animations
// move only while it is on screen: a minimised or hidden window wakes nobody, and a ring that
// should have moved meanwhile is where it belongs as soon as the window is back.
TEST_F(DiagnosticsWindowTest, AnimationsMoveOnlyWhileTheWindowIsOnScreen)
{
    QList<qreal> pulse;
    for (int step = 0; step <= PulsingSymbol::stepsPerPeriod(); ++step)
        pulse << PulsingSymbol::opacityAt(step);
    EXPECT_DOUBLE_EQ(pulse.first(), 1.0);
    EXPECT_DOUBLE_EQ(pulse.last(), 1.0);
    EXPECT_NEAR(*std::min_element(pulse.begin(), pulse.end()), 0.35, 1e-9);
    EXPECT_NEAR(pulse[PulsingSymbol::stepsPerPeriod() / 2], 0.35, 1e-9);

    DiagnosticsView& v = open();
    PulsingSymbol* antenna = v.antenna();
    PollCard* poll = v.pollCard();
    ASSERT_TRUE(waitUntil([&] { return antenna->isPulsing(); }));
    const qreal first = antenna->opacity();
    EXPECT_TRUE(waitUntil([&] { return antenna->opacity() != first; }, 2000));

    const auto staysStill = [&] {
        const qreal opacity = antenna->opacity();
        const double ring = poll->shownProgress();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return antenna->opacity() == opacity && poll->shownProgress() == ring;
    };
    struct Away {
        const char* what;
        std::function<void()> leave;
        std::function<void()> back;
    };
    const Away aways[] = {
        { "minimised", [&] { v.showMinimized(); }, [&] { v.showNormal(); } },
        { "hidden", [&] { v.hide(); }, [&] { v.show(); } },
    };
    for (const Away& away : aways) {
        SCOPED_TRACE(away.what);
        store.startPollCountdown();
        ASSERT_TRUE(waitUntil([&] { return poll->shownProgress() == 0.0; }, 3000));
        away.leave();
        EXPECT_TRUE(waitUntil([&] { return !antenna->isPulsing(); }, 2000));
        // The countdown goes on in the store; the ring waits for the window.
        clock.advance(1000);
        EXPECT_TRUE(poll->isMoving());
        EXPECT_TRUE(staysStill());
        away.back();
        EXPECT_TRUE(waitUntil([&] { return antenna->isPulsing(); }, 2000));
        EXPECT_TRUE(waitUntil([&] { return poll->shownProgress() == poll->progress(); }, 1000));
        EXPECT_FALSE(poll->isMoving());
    }
}

TEST_F(DiagnosticsWindowTest, RowsShowTimeBadgeAndOneBoundedLineOfOutsideText)
{
    ScopedTimeZone zone("UTC");
    clock.set(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 42), Qt::UTC));
    store.log("short", Level::info, Category::system);
    store.log(QString(10 * 1024, u'y'), Level::warning, Category::ax);
    store.log("Notification from [Evil\u202E\n\u2066moc.exe]", Level::success, Category::ax);
    DiagnosticsView& v = open();
    LogListView* list = v.logList();
    EXPECT_EQ(LogRow::timeText(store.entries().first().timestamp), "14:05:09.042");
    const int shortHeight = list->sizeHintForRow(2);
    const int controlsHeight = list->sizeHintForRow(0);
    const int hugeHeight = list->sizeHintForRow(1);
    EXPECT_EQ(controlsHeight, shortHeight); // line breaks and controls keep it on one line
    // 10 kB shows as its start: a few lines, not hundreds.
    EXPECT_GT(hugeHeight, shortHeight);
    EXPECT_LT(hugeHeight, shortHeight * 10);
    // Narrow windows wrap more, without overlapping rows.
    view->resize(680, 560);
    QCoreApplication::processEvents();
    EXPECT_GE(list->sizeHintForRow(1), hugeHeight);
    const QRect r0 = list->visualRect(list->model()->index(0, 0));
    const QRect r1 = list->visualRect(list->model()->index(1, 0));
    EXPECT_LE(r0.bottom(), r1.top());
    EXPECT_EQ(r0.width(), list->viewport()->width());

    // Copy from the selected row gives the message as it was logged.
    click(list->viewport(), r0.center());
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), store.entries().first().message);
}

TEST_F(DiagnosticsWindowTest, RowsKeepTheirSizeWhileTheLogRunsOnAndFilters)
{
    const QString wrapping = QStringLiteral("a line that wraps over the width of the window ").repeated(5);
    store.log(wrapping, Level::info, Category::cofra);
    DiagnosticsView& v = open();
    LogListView* list = v.logList();
    const int wrappedHeight = list->sizeHintForRow(0);
    store.log("short", Level::info, Category::ax);
    const int shortHeight = list->sizeHintForRow(0);
    ASSERT_GT(wrappedHeight, shortHeight);

    // Far more lines than the log keeps, painted as they come; the newest wraps.
    for (int i = 0; i < 3 * DiagnosticsStore::maxEntries; ++i) {
        store.log(i % 10 == 9 ? wrapping : QStringLiteral("line %1").arg(i), Level::info, Category::ax);
        if (i % 25 == 0)
            list->viewport()->grab();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(list->sizeHintForRow(0), wrappedHeight);
    EXPECT_EQ(list->sizeHintForRow(1), shortHeight);
    v.filterField()->setText("line 59");
    QCoreApplication::processEvents();
    ASSERT_GT(list->model()->rowCount(), 0);
    EXPECT_EQ(list->sizeHintForRow(0), shortHeight);
    v.filterField()->clear();
    QCoreApplication::processEvents();
    list->viewport()->grab();
    EXPECT_EQ(list->sizeHintForRow(0), wrappedHeight);
}

TEST_F(DiagnosticsWindowTest, AtItsMinimumSizeEverythingIsReachable)
{
    for (int i = 0; i < 30; ++i)
        store.log(QStringLiteral("line %1").arg(i), Level::info, Category::ax);
    DiagnosticsView& v = open(QSize(100, 100));
    EXPECT_EQ(v.size(), QSize(680, 560));
    for (QWidget* w : std::initializer_list<QWidget*> { v.clearButton(), v.filterField(), v.allPill(),
             v.pill(Category::system), v.countLabel(), v.pollCard(),
             v.databaseSection()->button(DatabaseSectionView::Action::exportReport) })
        EXPECT_TRUE(inside(w)) << w->metaObject()->className();
    EXPECT_GT(v.logList()->viewport()->height(), 120);
}

TEST_F(DiagnosticsWindowTest, NewLinesKeepAReaderWhereTheyAre)
{
    for (int i = 0; i < 150; ++i)
        store.log(QStringLiteral("line %1").arg(i), Level::info, Category::ax);
    DiagnosticsView& v = open();
    LogListView* list = v.logList();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const QModelIndex top = list->indexAt(QPoint(10, 5));
    const QString reading = top.data().toString();
    const int offset = list->visualRect(top).top();
    for (int i = 0; i < 5; ++i)
        store.log(QStringLiteral("new %1").arg(i), Level::info, Category::ax);
    QCoreApplication::processEvents();
    const QModelIndex after = list->indexAt(QPoint(10, 5));
    EXPECT_EQ(after.data().toString(), reading);
    EXPECT_EQ(list->visualRect(after).top(), offset);

    // At the top, the newest line shows.
    bar->setValue(0);
    store.log("newest", Level::info, Category::ax);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->indexAt(QPoint(10, 5)).row(), 0);
}

TEST_F(DiagnosticsWindowTest, PaletteTextsKeepTheirColoursInBothAppearances)
{
    DiagnosticsView& v = open();
    auto labelWithText = [&](const QString& text) -> QLabel* {
        for (QLabel* l : v.findChildren<QLabel*>())
            if (l->text() == text)
                return l;
        return nullptr;
    };
    auto textColour = [](QLabel* l) { return l->palette().color(l->foregroundRole()); };
    QLabel* title = labelWithText(L10n::text("DATABASE").toUpper());
    QLabel* note = labelWithText(L10n::text("diag.report.safeNote"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(note, nullptr);
    for (const char* mode : { "dark", "light" }) {
        Appearance::apply(QString::fromLatin1(mode));
        QCoreApplication::processEvents();
        SCOPED_TRACE(mode);
        EXPECT_EQ(textColour(title), DiagnosticsStyle::color(DiagnosticsStyle::lightGreen));
        EXPECT_EQ(textColour(note), DiagnosticsStyle::color(DiagnosticsStyle::blueGrey));
        EXPECT_EQ(textColour(v.capturedLabel()), DiagnosticsStyle::color(DiagnosticsStyle::lightBlue));
    }
    Appearance::apply("auto");
}
