#pragma once
// Helpers of the store tests: an archive in a temporary folder with its own settings and a
// clock that stands still, and a second raw connection to look at the file.

#include "platform/Time2001.h"
#include "platform/UserDefaults.h"
#include "store/ArchiveSchema.h"
#include "store/CofraStore.h"
#include "support/NotificationBuilder.h"
#include "support/TestUtil.h"
#include "support/fakes/FakeClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>

namespace storetest {

inline const QDateTime kNow = QDateTime(QDate(2024, 5, 15), QTime(12, 0), QTimeZone::utc());

using bctest::notification;
using bctest::fileMode;

// A second connection to an archive file, for setting up and checking rows behind the store.
class Raw {
public:
    explicit Raw(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // The store's checkpoints run on threads of their own: wait for one rather than fail.
        sqlite3_busy_timeout(m_db, 30000);
        // The functions the store's statements call, for their query plans.
        bc::ArchiveSchema::addFunctions(m_db);
    }
    ~Raw() { sqlite3_close_v2(m_db); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    void exec(const char* sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
        sqlite3_free(err);
    }
    // One column of every row, as text.
    QStringList column(const char* sql, int index = 0)
    {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
            out << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(st);
        return out;
    }
    // The query plan's text (the detail column of EXPLAIN QUERY PLAN), a line per step.
    QString plan(const std::string& sql)
    {
        return column(("EXPLAIN QUERY PLAN " + sql).c_str(), 3).join(u'\n');
    }
    long long integer(const char* sql)
    {
        const QStringList c = column(sql);
        return c.isEmpty() ? -1 : c.first().toLongLong();
    }
    sqlite3* db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

class StoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("data/Brindlecast/cofra.db"));
        defaults = std::make_unique<bc::UserDefaults>(dir.filePath(QStringLiteral("config/defaults.json")));
        clock = std::make_unique<bc::FakeClock>(kNow);
    }
    bc::CofraStore& open()
    {
        store.reset();
        store = std::make_unique<bc::CofraStore>(path, *defaults, *clock);
        return *store;
    }
    QDateTime ago(double seconds) const { return kNow.addMSecs(static_cast<qint64>(-seconds * 1000)); }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<bc::UserDefaults> defaults;
    std::unique_ptr<bc::FakeClock> clock;
    std::unique_ptr<bc::CofraStore> store;
};

} // namespace storetest
