/*
 * Tests PreferencesStore, which reads its settings from a UserDefaults and writes each assignment
 * back to its key with a change signal. Fresh values give the defaults, and wrongly typed stored
 * values go through typed readings. Whole-number settings holding anything else are reported by
 * ignoredKeys. Writing one key leaves every other key in the file as it was. Content is hidden per
 * app or globally, and the last test shares one UserDefaults between a PreferencesStore and a
 * CofraStore, so an excluded app reaches the next live insert.
 */
#include "StoreTestUtil.h"

#include "store/PreferencesStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using bc::PreferencesStore;
using namespace storetest;

TEST(PreferencesStore, FreshAccountDefaults)
{
    PreferencesStore& p = PreferencesStore::shared();
    EXPECT_EQ(p.retentionDays(), 0);
    EXPECT_FALSE(p.globalPrivacyMode());
    EXPECT_TRUE(p.privacyApps().isEmpty());
    EXPECT_FALSE(p.launchLoginPromptSuppressed());
    EXPECT_FALSE(p.hasSeenPrivacyNotice());
    EXPECT_FALSE(p.hasAcceptedEULA());
    EXPECT_FALSE(p.hasSeenOnboarding());
    EXPECT_EQ(p.otpRetentionHours(), 0);
    EXPECT_TRUE(p.excludedBundleIds().isEmpty());
    EXPECT_EQ(p.appearanceMode(), "auto");
    // Only reads happen above, so the standard settings file must still be absent.
    EXPECT_FALSE(QFile::exists(bc::UserDefaults::standardPath())) << "reading settings writes nothing";
}

TEST(PreferencesStore, EveryAssignmentSignalsAndWritesItsKey)
{
    bc::UserDefaults d;
    PreferencesStore p(d);
    QSignalSpy retention(&p, &PreferencesStore::retentionDaysChanged);
    QSignalSpy excluded(&p, &PreferencesStore::excludedBundleIdsChanged);
    QSignalSpy appearance(&p, &PreferencesStore::appearanceModeChanged);
    QSignalSpy eula(&p, &PreferencesStore::hasAcceptedEULAChanged);

    // Every setter is called once; the checks below read the keys straight from the defaults.
    p.setRetentionDays(30);
    p.setGlobalPrivacyMode(true);
    p.setPrivacyApps({ "com.p" });
    p.setLaunchLoginPromptSuppressed(true);
    p.setHasSeenPrivacyNotice(true);
    p.setHasAcceptedEULA(true);
    p.setHasSeenOnboarding(true);
    p.setOtpRetentionHours(12);
    p.setExcludedBundleIds({ "com.a", "com.b" });
    p.setAppearanceMode("dark");

    EXPECT_EQ(d.value("retentionDays"), QJsonValue(30));
    EXPECT_EQ(d.value("otpRetentionHours"), QJsonValue(12));
    for (const char* key : { "globalPrivacyMode", "launchLoginPromptSuppressed", "hasSeenPrivacyNotice",
             "hasAcceptedEULA", "hasSeenOnboarding" })
        EXPECT_EQ(d.value(key), QJsonValue(true)) << key;
    EXPECT_EQ(d.value("appearanceMode"), QJsonValue("dark"));
    ASSERT_TRUE(d.value("excludedBundleIds").isArray());
    // The excluded ids are compared as sets, so the order they are stored in is not tested.
    const QStringList stored = d.stringArray("excludedBundleIds").value_or(QStringList());
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()), (QSet<QString> { "com.a", "com.b" }));
    EXPECT_EQ(d.stringArray("privacyApps"), QStringList { "com.p" });

    ASSERT_EQ(retention.count(), 1);
    EXPECT_EQ(retention.at(0).at(0).toLongLong(), 30);
    EXPECT_EQ(excluded.count(), 1);
    EXPECT_EQ(appearance.at(0).at(0).toString(), "dark");

    // An unchanged value is still announced and written.
    d.remove("hasAcceptedEULA");
    p.setHasAcceptedEULA(true);
    EXPECT_EQ(eula.count(), 2);
    EXPECT_EQ(d.value("hasAcceptedEULA"), QJsonValue(true));

    // A second store on the same defaults reads every written value back.
    PreferencesStore reloaded(d);
    EXPECT_EQ(reloaded.retentionDays(), 30);
    EXPECT_EQ(reloaded.otpRetentionHours(), 12);
    EXPECT_TRUE(reloaded.hasSeenOnboarding());
    EXPECT_EQ(reloaded.excludedBundleIds(), (QSet<QString> { "com.a", "com.b" }));
    EXPECT_EQ(reloaded.appearanceMode(), "dark");
}

TEST(PreferencesStore, WrongTypesReadThroughTypedReadings)
{
    bc::UserDefaults d;
    // Each key gets a type its reading does not expect, and the checks below show how each one
    // falls back.
    d.setString("privacyApps", "com.single");
    d.setValue("excludedBundleIds", QJsonArray { "com.a", 3 });
    d.setString("retentionDays", "14 days");
    d.setValue("otpRetentionHours", 2.7);
    d.setString("globalPrivacyMode", "YES");
    d.setInteger("hasAcceptedEULA", 0);
    d.setValue("appearanceMode", QJsonArray { "dark" });
    d.setInteger("hasSeenOnboarding", 5);
    PreferencesStore p(d);
    EXPECT_TRUE(p.privacyApps().isEmpty());
    EXPECT_TRUE(p.excludedBundleIds().isEmpty());
    // The settings that delete count only as whole numbers: anything else is absent.
    EXPECT_EQ(p.retentionDays(), 0);
    EXPECT_EQ(p.otpRetentionHours(), 0);
    // The two whole-number settings holding a text and a fraction read as 0 and are reported, in
    // this order.
    EXPECT_EQ(p.ignoredKeys(), (QStringList { "retentionDays", "otpRetentionHours" }));
    EXPECT_TRUE(p.globalPrivacyMode());
    EXPECT_FALSE(p.hasAcceptedEULA());
    EXPECT_TRUE(p.hasSeenOnboarding());
    EXPECT_EQ(p.appearanceMode(), "auto");

    // No range or list check: whatever is stored is taken as it is.
    d.setInteger("retentionDays", -3);
    d.setString("appearanceMode", "sepia");
    d.setValue("privacyApps", QJsonArray { "x", "x", "y" });
    PreferencesStore q(d);
    EXPECT_EQ(q.retentionDays(), -3);
    EXPECT_EQ(q.ignoredKeys(), QStringList { "otpRetentionHours" });
    q.setOtpRetentionHours(0); // chosen again: no longer ignored
    EXPECT_TRUE(q.ignoredKeys().isEmpty());
    EXPECT_EQ(q.appearanceMode(), "sepia");
    // Duplicates in the stored list collapse into the set.
    EXPECT_EQ(q.privacyApps(), (QSet<QString> { "x", "y" }));
}

// A settings file that parses but holds values of other types is no damaged file: it is read
// through the typed readings, and writing one setting keeps every other key as it was.
TEST(PreferencesStore, FileWithWrongTypesIsReadAndKeptWhenOneKeyIsWritten)
{
    // The file is written before the standard defaults and the shared store are read in this test,
    // so they parse this text.
    const QString path = bc::UserDefaults::standardPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray text = R"({
        "retentionDays": "30",
        "globalPrivacyMode": 1,
        "privacyApps": "com.bank",
        "hasAcceptedEULA": "YES",
        "hasSeenOnboarding": null,
        "otpRetentionHours": 2.5,
        "excludedBundleIds": ["com.chat", 7],
        "appearanceMode": false,
        "lastSeenUsernotedRecIds": [12, 13],
        "lastSeenUsernotedTimestamp": 754321.125,
        "lastSeenUsernotedRecId": 9007199254740993,
        "NSWindow Frame MainWindow": "10 20 800 600",
        "fromANewerVersion": { "nested": [1, "two", null] }
    })";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QJsonObject before = QJsonDocument::fromJson(text).object();

    bc::UserDefaults& d = bc::UserDefaults::standard();
    EXPECT_FALSE(d.unreadableFile().has_value());
    PreferencesStore& p = PreferencesStore::shared();
    // "30" as text and 2.5 read as 0, the number 1 and "YES" as true, null as false, and a string
    // or mixed array as no apps.
    EXPECT_EQ(p.retentionDays(), 0); // a text is no period
    EXPECT_TRUE(p.globalPrivacyMode());
    EXPECT_TRUE(p.privacyApps().isEmpty());
    EXPECT_TRUE(p.hasAcceptedEULA());
    EXPECT_FALSE(p.hasSeenOnboarding());
    EXPECT_EQ(p.otpRetentionHours(), 0); // nor is a fraction
    EXPECT_TRUE(p.excludedBundleIds().isEmpty());
    // A stored false reads as the text "0", not as the default "auto".
    EXPECT_EQ(p.appearanceMode(), "0");
    EXPECT_EQ(d.integerArray("lastSeenUsernotedRecIds"), (QList<qint64> { 12, 13 }));

    p.setHasSeenPrivacyNotice(true);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject after = QJsonDocument::fromJson(f.readAll()).object();
    // Once the new key is taken out, the file matches the text as written: unknown keys and the
    // nested object are kept, and so is 9007199254740993, which is 2^53 + 1 and would come back as
    // another number if it were read and written as a double.
    EXPECT_EQ(after.take("hasSeenPrivacyNotice"), QJsonValue(true));
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.value("lastSeenUsernotedRecId").toInteger(), 9007199254740993LL);
}

TEST(PreferencesStore, ShouldHideContent)
{
    bc::UserDefaults d;
    PreferencesStore p(d);
    p.setPrivacyApps({ "com.bank" });
    EXPECT_TRUE(p.shouldHideContent("com.bank"));
    // Matching is exact and case-sensitive, and an empty id is not on the list.
    EXPECT_FALSE(p.shouldHideContent("com.Bank"));
    EXPECT_FALSE(p.shouldHideContent("com.chat"));
    EXPECT_FALSE(p.shouldHideContent(""));
    p.setGlobalPrivacyMode(true);
    // Global privacy mode hides every bundle, the empty id included.
    for (const char* id : { "com.bank", "com.chat", "" })
        EXPECT_TRUE(p.shouldHideContent(id)) << id;
}

// Both stores share one defaults object, so the exclusion set here is seen by the very next
// insert.
TEST_F(StoreTest, ExcludingAnAppStopsItsNextLiveInsert)
{
    PreferencesStore p(*defaults);
    bc::CofraStore& s = open();
    EXPECT_TRUE(s.insert(notification().bundle("com.noisy").title("a").body("b").at(kNow)));
    auto set = p.excludedBundleIds();
    set.insert("com.noisy");
    p.setExcludedBundleIds(set);
    // A new title keeps this refusal from being a duplicate of the first row; the same title is
    // then accepted below, so the refused insert stored nothing.
    EXPECT_FALSE(s.insert(notification().bundle("com.noisy").title("other").body("b").at(kNow)));
    p.setExcludedBundleIds({});
    EXPECT_TRUE(s.insert(notification().bundle("com.noisy").title("other").body("b").at(kNow)));
}
