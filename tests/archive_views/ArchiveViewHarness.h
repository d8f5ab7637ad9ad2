#pragma once
// A shown archive window over a temporary archive, and input helpers that go through the
// widgets' own event handling (mouse and key events), for the scenarios of this folder.

#include "support/ArchiveViewsFixture.h"
#include "support/TestUtil.h"

#include "archive/ArchiveActions.h"
#include "archive/ArchiveListAdapter.h"
#include "archive/ArchiveWindowState.h"
#include "archive/ArchiveListView.h"
#include "archive/ContentView.h"
#include "archive/NotificationRowDelegate.h"
#include "capture/NotificationListener.h"
#include "platform/L10n.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeWorkspace.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace bctest {

inline void mouseClick(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF local(pos);
    const QPointF global(w->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The pointer moving over the widget without a button held.
inline void mouseMove(QWidget* w, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// One notch of the mouse wheel over the widget (negative notches scroll down).
inline void wheel(QWidget* w, QPoint pos, int notches)
{
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Turns the wheel over a scroll area's viewport until its scroll bar reaches `value` or stops moving.
inline void wheelUntil(QAbstractScrollArea* area, QPoint pos, const std::function<bool()>& done, int notches = -3)
{
    QScrollBar* bar = area->verticalScrollBar();
    for (int i = 0; i < 2000 && !done(); ++i) {
        const int before = bar->value();
        wheel(area->viewport(), pos, notches);
        QCoreApplication::processEvents();
        if (bar->value() == before && !done())
            break;
    }
}

// Runs the event loop for a while, so that delayed layouts and timers get their turn.
inline void idle(int ms = 250)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Click, then the second click of a double click, as the platform delivers them.
inline void mouseDoubleClick(QWidget* w, QPoint pos)
{
    mouseClick(w, pos);
    const QPointF local(pos);
    const QPointF global(w->mapToGlobal(pos));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A key press and release sent to the widget with the keyboard focus (or to w).
inline bool key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(target, &release);
    return press.isAccepted();
}

inline void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        key(w, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

inline void activate(QWidget* w)
{
    w->show();
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    waitUntil([w] { return QApplication::activeWindow() == w->window(); }, 2000);
}

class ArchiveWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto ws = std::make_unique<bc::FakeWorkspace>();
        workspace = ws.get();
        bc::Workspace::setShared(std::move(ws));
        now = QDateTime::currentDateTime();
        rows = bcfixture::realisticArchive(now);
        bcfixture::fillStore(store(), rows);
        prefs().setPrivacyApps({ bcfixture::privateBundleId() });
        listener = std::make_unique<bc::NotificationListener>();
        listener->setNotifications(store().fetch(500));
        view = std::make_unique<bc::ContentView>(*listener, store(), prefs(), clock);
        view->resize(860, 640);
        activate(view.get());
        settle();
    }
    void TearDown() override
    {
        view.reset();
        listener.reset();
    }

    static bc::CofraStore& store() { return bc::CofraStore::shared(); }
    static bc::PreferencesStore& prefs() { return bc::PreferencesStore::shared(); }
    bc::ArchiveWindowState& model() { return view->model(); }
    bc::ArchiveListView* list() { return view->listView(); }
    bc::ArchiveListAdapter* adapter() { return view->listAdapter(); }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // First listed row whose title is `title`, as the list shows it.
    int rowWithTitle(const QString& title)
    {
        const auto& entries = adapter()->entries();
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].kind == bc::ArchiveListEntry::Kind::row && entries[i].notif.title == title)
                return i;
        return -1;
    }
    bc::CapturedNotification rowNotif(int row) { return adapter()->entry(row).notif; }

    // Loads `count` more rows than the fixture into the window's page and waits until the list has
    // laid out every entry.
    void loadGeneratedRows(int count)
    {
        bcfixture::fillStore(store(), bcfixture::generatedPage(count, now.addDays(-2), 60));
        while (model().loadLimit() < int(rows.size()) + count)
            view->actions().loadOlder();
        waitUntilActionsDone();
        waitForLayout();
    }
    // What the capture engine does once it has archived new rows: the newest page published.
    void publishNewestPage() { listener->publishFetched(listener->fetchPage()); }
    void waitForLayout()
    {
        ASSERT_TRUE(waitUntil([&] {
            const int last = adapter()->rowCount() - 1;
            return last < 0 || list()->entryRect(last).height() > 0;
        }));
        settle();
    }
    void waitUntilActionsDone() { ASSERT_TRUE(waitUntil([&] { return !view->actions().isBusy(); })); settle(); }
    // The entry under a point of the list's viewport.
    int entryUnder(QPoint p) { return list()->indexAt(p).row(); }
    QPoint readingPoint() { return QPoint(list()->viewport()->width() / 2, list()->viewport()->height() / 2); }

    // Scrolls the entry into view and clicks its middle (or a point inside it).
    void clickRow(int row, bool doubleClick = false, QPoint offset = { -1, -1 })
    {
        ASSERT_GE(row, 0);
        list()->scrollTo(adapter()->index(row));
        settle();
        const QRect r = list()->entryRect(row);
        const QPoint p = offset.x() < 0 ? r.center() : r.topLeft() + offset;
        if (doubleClick)
            mouseDoubleClick(list()->viewport(), p);
        else
            mouseClick(list()->viewport(), p);
        settle();
    }

    QStringList listedTitles()
    {
        QStringList out;
        for (const auto& e : adapter()->entries())
            if (e.kind == bc::ArchiveListEntry::Kind::row)
                out << e.notif.title;
        return out;
    }
    int headerRow(const QString& key)
    {
        const auto& entries = adapter()->entries();
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].kind == bc::ArchiveListEntry::Kind::header && entries[i].groupKey == key)
                return i;
        return -1;
    }

    bc::FakeClock clock;
    bc::FakeWorkspace* workspace = nullptr;
    QDateTime now;
    QList<bc::CapturedNotification> rows;
    std::unique_ptr<bc::NotificationListener> listener;
    std::unique_ptr<bc::ContentView> view;
};

} // namespace bctest
