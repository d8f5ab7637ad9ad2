#include "platform/FileWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace bc {

InotifyFileWatcher::InotifyFileWatcher(QObject* parent) : FileWatcher(parent)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InotifyFileWatcher::readEvents);
}

InotifyFileWatcher::~InotifyFileWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InotifyFileWatcher::watch(const QString& path)
{
    if (m_fd < 0 || path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    // The watch stays on the inode found now, as an open descriptor would.
    const int wd = inotify_add_watch(m_fd, name.constData(), IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF);
    if (wd < 0)
        return false;
    m_paths.insert(wd, path);
    return true;
}

void InotifyFileWatcher::readEvents()
{
    alignas(struct inotify_event) char buffer[4096];
    QList<QString> written;
    bool overflow = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            const auto it = m_paths.constFind(event->wd);
            if (it == m_paths.constEnd())
                continue;
            if (event->mask & IN_MODIFY) {
                if (!written.contains(*it))
                    written.append(*it);
            }
            if (event->mask & IN_IGNORED)
                m_paths.remove(event->wd);
        }
    }
    // Lost events may have been writes: report every watched file once.
    if (overflow)
        for (const QString& path : std::as_const(m_paths))
            if (!written.contains(path))
                written.append(path);
    for (const QString& path : std::as_const(written))
        emit fileWritten(path);
}

} // namespace bc
