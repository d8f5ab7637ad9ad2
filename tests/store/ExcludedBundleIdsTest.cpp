// The excluded apps as capture and the archive's live insert read them: the stored value as each
// reader understands it, and a change that reaches a reader on another thread at its next question.

#include "platform/UserDefaults.h"
#include "store/ExcludedBundleIds.h"
#include "store/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSemaphore>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using bc::ExcludedBundleIds;
using bc::UserDefaults;
namespace settings = bc::settings;

namespace {

struct Stored {
    const char* what;
    std::optional<QJsonValue> value; // nullopt: the key is absent
    bool holds;                      // capture: any string of the array
    bool listHolds;                  // live insert and preferences: an array of strings only
};

} // namespace

TEST(ExcludedBundleIds, ReadsTheStoredValueAsEachReaderDoes)
{
    const Stored cases[] = {
        { "absent", std::nullopt, false, false },
        { "array of strings", QJsonArray { "com.other", "com.a" }, true, true },
        { "empty array", QJsonArray {}, false, false },
        { "array with a number", QJsonArray { "com.a", 3 }, true, false },
        { "a single string", QJsonValue("com.a"), false, false },
        { "an object", QJsonObject { { "com.a", true } }, false, false },
    };
    for (const Stored& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored before the reader is made, and changed to it while the reader lives.
        UserDefaults before;
        UserDefaults after;
        if (c.value)
            before.setValue(settings::excludedBundleIds.name, *c.value);
        const ExcludedBundleIds early(before);
        const ExcludedBundleIds late(after);
        after.setStringArray(settings::excludedBundleIds.name, { "com.x" });
        if (c.value)
            after.setValue(settings::excludedBundleIds.name, *c.value);
        else
            after.remove(settings::excludedBundleIds.name);
        for (const ExcludedBundleIds* reader : { &early, &late }) {
            EXPECT_EQ(reader->holds("com.a"), c.holds);
            EXPECT_EQ(reader->listHolds("com.a"), c.listHolds);
            EXPECT_FALSE(reader->holds("com.x"));
        }
    }
}

TEST(ExcludedBundleIds, FollowsEveryWayTheKeyIsWritten)
{
    UserDefaults d;
    const ExcludedBundleIds excluded(d);
    settings::write(d, settings::excludedBundleIds, { "com.a" });
    EXPECT_TRUE(excluded.listHolds("com.a"));
    d.setValues(QJsonObject { { settings::excludedBundleIds.name, QJsonArray { "com.b" } }, { "retentionDays", 7 } });
    EXPECT_FALSE(excluded.holds("com.a"));
    EXPECT_TRUE(excluded.listHolds("com.b"));
    d.setInteger(settings::retentionDays.name, 30); // another key leaves the list as it is
    EXPECT_TRUE(excluded.listHolds("com.b"));
    d.remove(settings::excludedBundleIds.name);
    EXPECT_FALSE(excluded.holds("com.b"));
}

// A capture worker asks for one record, the user excludes the app, the worker asks for the next
// record: the second answer already sees the change.
TEST(ExcludedBundleIds, AChangeWhileCaptureRunsAppliesToTheNextRecord)
{
    UserDefaults d;
    const ExcludedBundleIds excluded(d);
    QSemaphore firstAsked;
    QSemaphore changed;
    bool first = true;
    bool second = false;
    std::thread worker([&] {
        first = excluded.holds("com.chat");
        firstAsked.release();
        changed.acquire();
        second = excluded.holds("com.chat");
    });
    firstAsked.acquire();
    settings::write(d, settings::excludedBundleIds, { "com.chat" });
    changed.release();
    worker.join();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

TEST(ExcludedBundleIds, SettingsOutliveTheirReaders)
{
    UserDefaults d;
    {
        const ExcludedBundleIds gone(d);
        EXPECT_FALSE(gone.holds("com.a"));
    }
    const ExcludedBundleIds kept(d);
    settings::write(d, settings::excludedBundleIds, { "com.a" });
    EXPECT_TRUE(kept.holds("com.a"));
}
