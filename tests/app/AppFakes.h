#pragma once
// Fakes and helpers for the shell's tests.

#include "platform/Accessibility.h"
#include "platform/LaunchAgentManager.h"
#include "platform/Paths.h"
#include "store/CofraStore.h"
#include "support/fakes/FakeLoginItemService.h"
#include "support/fakes/FakeSystemSettings.h"
#include "support/NotificationBuilder.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace bctest {

class FakeAccessibility : public bc::Accessibility {
public:
    explicit FakeAccessibility(bool trusted) : trusted(trusted) {}
    bool isProcessTrusted() override { return trusted; }
    bool requestTrust() override
    {
        ++trustRequests;
        return trusted;
    }
    bool trusted;
    int trustRequests = 0;
};

// Installs a fake accessibility service and returns it (owned by the shared slot).
inline FakeAccessibility* installAccessibility(bool trusted)
{
    auto fake = std::make_unique<FakeAccessibility>(trusted);
    FakeAccessibility* raw = fake.get();
    bc::Accessibility::setShared(std::move(fake));
    return raw;
}

inline bc::FakeSystemSettings* installSystemSettings()
{
    auto fake = std::make_unique<bc::FakeSystemSettings>();
    auto* raw = fake.get();
    bc::SystemSettings::setShared(std::move(fake));
    return raw;
}

struct FakeAgent {
    bc::FakeLoginItemService* service = nullptr;
    std::shared_ptr<QStringList> lines = std::make_shared<QStringList>();
};

// Puts a login-item manager over a fake service in place; its printed lines are collected.
inline FakeAgent installFakeAgent()
{
    FakeAgent out;
    auto service = std::make_unique<bc::FakeLoginItemService>();
    out.service = service.get();
    auto lines = out.lines;
    bc::LaunchAgentManager::setShared(std::make_unique<bc::LaunchAgentManager>(std::move(service),
        [lines](const QString& line) { lines->append(line); }));
    return out;
}

// A file at the system notification database's path: the program then counts it as readable.
inline void makeSystemDatabaseReadable()
{
    const QString path = bc::paths::usernotedDatabase();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SQLite format 3");
}

// Three archived rows for the retention at launch: a plain one 10 days old ("Lunch"), a
// one-time code 5 hours old ("Sign-in") and a fresh one ("Hello"). Each call gives them note ids
// of their own: the archive keeps out a record the user deleted, known by its id and date, and a
// test that deletes the rows and seeds them again within the same millisecond (as it does where
// its folder lies on a memory file system) would otherwise seed the very records it deleted.
inline void seedRetentionExamples()
{
    static qint64 lastNoteId = 0;
    const auto ago = [](qint64 seconds) { return QDateTime::currentDateTime().addSecs(-seconds); };
    const auto example = [] { return bctest::notification().app("Example", "com.example.app").noteId(++lastNoteId); };
    bc::CofraStore& store = bc::CofraStore::shared();
    ASSERT_TRUE(store.insertSystem(example().title("Lunch").body("See you at noon").at(ago(10 * 86400))));
    ASSERT_TRUE(store.insertSystem(example().title("Sign-in").body("Your code is 481516").at(ago(5 * 3600))));
    ASSERT_TRUE(store.insertSystem(example().title("Hello").body("Fresh news").at(ago(60))));
}

// The visible top-level window with that title, if any.
inline QWidget* visibleWindowTitled(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

} // namespace bctest
