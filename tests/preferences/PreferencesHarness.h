#pragma once
// The preferences window as the program builds it (through the application delegate), with the
// platform's dialogs, permissions and login item replaced by fakes the tests drive, and input
// helpers that go through the widgets' own event handling.

#include "app/AppFakes.h"
#include "support/TestUtil.h"

#include "app/AppDelegate.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/PreferencesView.h"
#include "preferences/PrefTabItem.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"
#include "support/fakes/FakeAlerts.h"
#include "support/fakes/FakeSavePanel.h"
#include "support/fakes/FakeUpdater.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <memory>

namespace bctest {

inline void settle(int ms = 0)
{
    // A few turns at least: a step may post the next one, and a busy machine cuts a turn short.
    QDeadlineTimer until(ms);
    for (int turn = 0; turn < 3 || !until.hasExpired(); ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The pointer moves onto the widget, then clicks it (at its centre unless told).
inline void click(QWidget* w, QPoint pos = {})
{
    if (pos.isNull())
        pos = w->rect().center();
    QTest::mouseMove(w, pos);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos);
    settle();
}

// Opens the pop-up menu of a picker and clicks the item with that text.
inline void choose(QComboBox* box, const QString& text)
{
    click(box);
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); })) << "the menu did not open";
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    const QRect r = view->visualRect(box->model()->index(index, 0));
    click(view->viewport(), r.center());
    waitUntil([&] { return !view->isVisible(); });
}

class PreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ax = installAccessibility(true);
        agent = installFakeAgent();
        settings = installSystemSettings();
        auto a = std::make_unique<bc::FakeAlerts>();
        alerts = a.get();
        bc::Alerts::setShared(std::move(a));
        auto p = std::make_unique<bc::FakeSavePanel>();
        panel = p.get();
        bc::SavePanel::setShared(std::move(p));
    }
    void TearDown() override { delegate.reset(); }

    bc::AppDelegate& makeDelegate()
    {
        if (!delegate) {
            bc::AppDelegate::Options o;
            o.updater = std::make_unique<bc::FakeUpdater>();
            o.createTrayIcon = false;
            o.terminate = [] {};
            delegate = std::make_unique<bc::AppDelegate>(std::move(o));
        }
        return *delegate;
    }

    // Opens the preferences window through the delegate and waits for its size reading.
    bc::PreferencesView& open()
    {
        makeDelegate().showPreferences();
        auto* v = static_cast<bc::PreferencesView*>(delegate->window(bc::AppDelegate::WindowField::preferences));
        waitUntil([v] { return v->cofraSize() != QLatin1String("..."); });
        return *v;
    }

    void selectTab(bc::PreferencesView& view, bc::PrefTab tab)
    {
        click(view.tabItem(tab));
        waitUntil([&] { return view.resizeAnimation()->state() != QAbstractAnimation::Running; });
    }

    // The settings file as another tool would find it.
    static QString defaultsPath() { return bc::UserDefaults::standardPath(); }

    std::unique_ptr<bc::AppDelegate> delegate;
    FakeAccessibility* ax = nullptr;
    FakeAgent agent;
    bc::FakeSystemSettings* settings = nullptr;
    bc::FakeAlerts* alerts = nullptr;
    bc::FakeSavePanel* panel = nullptr;
};

} // namespace bctest
