// Every destination the user chooses in a save panel is checked in the one entry all callers
// take, whichever panel answers: the archive, the files SQLite keeps beside it and the settings
// file are refused under any name that leads there, and come back with no path to write.

#include "platform/Paths.h"
#include "platform/SavePanel.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"
#include "support/fakes/FakeSavePanel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace bc;
using Refusal = SaveChoice::Refusal;

TEST(SavePanelRefusal, TheProgramsOwnFilesAreRefusedUnderAnyName)
{
    const QString archive = paths::archiveDatabase();
    const QString settings = UserDefaults::standardPath();
    ASSERT_TRUE(bctest::writeFile(archive, "SQLite format 3"));
    ASSERT_TRUE(bctest::writeFile(archive + "-wal", "log"));
    ASSERT_TRUE(bctest::writeFile(settings, R"({"hasAcceptedEULA": true})"));
    const QString dataFolder = QFileInfo(archive).absolutePath();
    const QString configFolder = QFileInfo(settings).absolutePath();

    QTemporaryDir outDir;
    const QString out = outDir.path();
    ASSERT_TRUE(QFile::link(archive, out + "/link-to-archive.txt"));
    ASSERT_TRUE(QFile::link(archive + "-shm", out + "/dangling-to-shm.csv")); // no -shm exists
    ASSERT_TRUE(QFile::link(settings, out + "/link-to-settings.txt"));
    ASSERT_TRUE(QFile::link(out + "/link-to-settings.txt", out + "/link-to-link.pdf"));
    ASSERT_TRUE(QFile::link(configFolder, out + "/linked-config"));
    ASSERT_EQ(::link(QFile::encodeName(settings).constData(), QFile::encodeName(out + "/hard-link.json").constData()), 0);

    struct Case {
        QString answer;
        QString suffix; // the request's default suffix
        Refusal refusal;
    };
    const Case cases[] = {
        { archive, {}, Refusal::archive },
        { archive + "-wal", {}, Refusal::archive },
        { archive + "-shm", {}, Refusal::archive },
        { archive + "-journal", {}, Refusal::archive },
        { dataFolder + "/cofra", "db", Refusal::archive }, // the name the default suffix makes
        { dataFolder + "/../Brindlecast/./cofra.db", {}, Refusal::archive },
        { out + "/link-to-archive.txt", {}, Refusal::archive },
        { out + "/dangling-to-shm.csv", {}, Refusal::archive },
        { settings, {}, Refusal::settings },
        { configFolder + "/../Brindlecast/defaults.json", {}, Refusal::settings },
        { out + "/link-to-settings.txt", {}, Refusal::settings },
        { out + "/link-to-link.pdf", {}, Refusal::settings },
        { out + "/linked-config/defaults.json", {}, Refusal::settings },
        { out + "/hard-link.json", {}, Refusal::settings },
        { configFolder + "/defaults", "json", Refusal::settings },
        // Names beside them that are none of them are the user's to choose.
        { dataFolder + "/cofra.db.csv", {}, Refusal::none },
        { dataFolder + "/cofra", {}, Refusal::none },
        { configFolder + "/defaults.json.txt", {}, Refusal::none },
        { out + "/defaults.json", {}, Refusal::none },
        { out + "/cofra.db", {}, Refusal::none },
        { out + "/report", "txt", Refusal::none },
    };

    // The panel the program shares, whatever it is: here a fake that answers as scripted.
    auto fake = std::make_unique<FakeSavePanel>();
    FakeSavePanel* panel = fake.get();
    SavePanel::setShared(std::move(fake));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        panel->answers = { c.answer };
        SaveRequest request;
        request.defaultSuffix = c.suffix;
        const SaveChoice choice = SavePanel::shared().choose(nullptr, request);
        EXPECT_EQ(choice.refusal, c.refusal);
        EXPECT_EQ(choice.isRefused(), c.refusal != Refusal::none);
        if (c.refusal == Refusal::none) {
            EXPECT_EQ(choice.path, withDefaultSuffix(c.answer, c.suffix));
        } else {
            EXPECT_TRUE(choice.path.isEmpty());
        }
        EXPECT_EQ(SavePanel::refusalFor(withDefaultSuffix(c.answer, c.suffix)), c.refusal);
    }

    // Cancelled: no path and nothing refused.
    panel->answers = { QString() };
    const SaveChoice cancelled = SavePanel::shared().choose(nullptr, {});
    EXPECT_TRUE(cancelled.path.isEmpty());
    EXPECT_FALSE(cancelled.isRefused());
}
