#include "platform/Allocator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <cstdlib> // defines __GLIBC__ with the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bc {

void Allocator::fixMmapAndTrimThresholds()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void Allocator::returnFreePagesOnceQuiet()
{
#if defined(__GLIBC__)
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // One timer, on the main thread, restarted by every call from whichever thread.
    QMetaObject::invokeMethod(app, [] {
        // Owned by the application object, and made again should that one be replaced.
        static QPointer<QTimer> quiet;
        if (!quiet) {
            quiet = new QTimer(QCoreApplication::instance());
            quiet->setSingleShot(true);
            quiet->setInterval(kQuietMs);
            QObject::connect(quiet, &QTimer::timeout,
                [] { QThreadPool::globalInstance()->start([] { ::malloc_trim(0); }); });
        }
        quiet->start();
    }, Qt::QueuedConnection);
#endif
}

} // namespace bc
