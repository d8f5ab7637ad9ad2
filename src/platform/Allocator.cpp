#include "platform/Allocator.h"

#include <QCoreApplication>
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
        static QTimer* quiet = [] {
            auto* timer = new QTimer(QCoreApplication::instance());
            timer->setSingleShot(true);
            timer->setInterval(kQuietMs);
            QObject::connect(timer, &QTimer::timeout,
                [] { QThreadPool::globalInstance()->start([] { ::malloc_trim(0); }); });
            return timer;
        }();
        quiet->start();
    }, Qt::QueuedConnection);
#endif
}

} // namespace bc
