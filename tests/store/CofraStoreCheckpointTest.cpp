// Checkpoints of the archive's write-ahead log: a live capture stored on the main thread never
// waits for the disk flush that ends one; the log is still copied into the archive, elsewhere.
// The one flush a commit can make is of the log's 32-byte header when the log starts over after
// a checkpoint that copied all of it (SQLite's guard against writes reaching the disk out of
// order), which is as likely as the checkpoint is quick: it is counted apart.

#include "StoreTestUtil.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <utility>

using namespace storetest;

namespace {

// SQLite's own file system layer, made the default for as long as this lives, with every flush
// to disk counted by the thread that asked for it, those of a log's header apart.
class FlushCounter {
public:
    FlushCounter()
    {
        s_counter = this;
        m_base = sqlite3_vfs_find(nullptr);
        m_vfs = *m_base;
        m_vfs.zName = "flushCounter";
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_base->szOsFile;
        m_vfs.xOpen = &open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FlushCounter()
    {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_base, 1);
        s_counter = nullptr;
    }
    FlushCounter(const FlushCounter&) = delete;
    FlushCounter& operator=(const FlushCounter&) = delete;

    int onMainThread() const { return m_main; }
    int elsewhere() const { return m_other; }
    int logHeaders() const { return m_header; }

private:
    // Our file in front of SQLite's, which follows it in the same allocation.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool isLog;
        bool headerWritten; // the last write was the log's header
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static const sqlite3_io_methods* of(sqlite3_file* f) { return real(f)->pMethods; }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* mine = reinterpret_cast<File*>(file);
        mine->real = reinterpret_cast<sqlite3_file*>(mine + 1);
        mine->isLog = (flags & SQLITE_OPEN_WAL) != 0;
        mine->headerWritten = false;
        mine->base.pMethods = nullptr;
        sqlite3_vfs* base = s_counter->m_base;
        const int rc = base->xOpen(base, name, mine->real, flags, outFlags);
        if (mine->real->pMethods)
            mine->base.pMethods = &s_methods;
        return rc;
    }
    static int sync(sqlite3_file* f, int flags)
    {
        const QCoreApplication* app = QCoreApplication::instance();
        if (std::exchange(reinterpret_cast<File*>(f)->headerWritten, false))
            ++s_counter->m_header;
        else
            ++(app && QThread::currentThread() == app->thread() ? s_counter->m_main : s_counter->m_other);
        return of(f)->xSync(real(f), flags);
    }

    static inline const sqlite3_io_methods s_methods = {
        3,
        [](sqlite3_file* f) { return of(f)->xClose(real(f)); },
        [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return of(f)->xRead(real(f), b, n, o); },
        [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            auto* mine = reinterpret_cast<File*>(f);
            mine->headerWritten = mine->isLog && o == 0 && n == 32;
            return of(f)->xWrite(real(f), b, n, o);
        },
        [](sqlite3_file* f, sqlite3_int64 size) { return of(f)->xTruncate(real(f), size); },
        &sync,
        [](sqlite3_file* f, sqlite3_int64* size) { return of(f)->xFileSize(real(f), size); },
        [](sqlite3_file* f, int lock) { return of(f)->xLock(real(f), lock); },
        [](sqlite3_file* f, int lock) { return of(f)->xUnlock(real(f), lock); },
        [](sqlite3_file* f, int* out) { return of(f)->xCheckReservedLock(real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return of(f)->xFileControl(real(f), op, arg); },
        [](sqlite3_file* f) { return of(f)->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return of(f)->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return of(f)->xShmMap(real(f), region, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) { return of(f)->xShmLock(real(f), offset, n, flags); },
        [](sqlite3_file* f) { of(f)->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int deleteFlag) { return of(f)->xShmUnmap(real(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 offset, int n, void** out) { return of(f)->xFetch(real(f), offset, n, out); },
        [](sqlite3_file* f, sqlite3_int64 offset, void* p) { return of(f)->xUnfetch(real(f), offset, p); },
    };
    static inline FlushCounter* s_counter = nullptr;

    sqlite3_vfs* m_base = nullptr;
    sqlite3_vfs m_vfs {};
    std::atomic<int> m_main { 0 };
    std::atomic<int> m_other { 0 };
    std::atomic<int> m_header { 0 };
};

} // namespace

TEST_F(StoreTest, LiveCapturesOnTheMainThreadLeaveTheCheckpointToAnotherThread)
{
    FlushCounter flushes;
    bc::CofraStore& s = open();
    const int atOpening = flushes.onMainThread();
    // Each capture adds a few pages to the log: together several checkpoints' worth.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(s.insert(notification().bundle("com.a").title(QStringLiteral("Live %1").arg(i)).body("b").at(ago(i))));
    EXPECT_EQ(flushes.onMainThread(), atOpening);
    // The log was copied into the archive all the same, and flushed.
    EXPECT_TRUE(bctest::waitUntil([&] { return flushes.elsewhere() > 0; }));
    store.reset();
    Raw raw(path);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM notifications"), 1000);
}
