#include "platform/FileWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace bc {

namespace {

// A file: its writes, and what may mean that it left its path (moved away; unlinked, which
// changes its link count; gone for good).
constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A folder: entries that appear in it, made there or moved in (a rename over an entry is a move in).
constexpr uint32_t kFolderMask = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

void appendOnce(QStringList& list, const QString& path)
{
    if (!list.contains(path))
        list.append(path);
}

} // namespace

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
    if (const auto it = m_paths.constFind(path); it != m_paths.constEnd())
        return it->fileWd >= 0;
    const QFileInfo info(path);
    Path watched;
    watched.name = QFile::encodeName(info.fileName());
    m_paths.insert(path, watched);
    // The folder first, so that a file taking the path's place from now on is seen arriving.
    // Without it the file found is watched all the same, as long as it stays at the path.
    const int folderWd = addWatch(info.absolutePath(), Role::Folder, path);
    if (follow(path))
        return true;
    if (folderWd >= 0)
        dropRole(folderWd, Role::Folder, path);
    m_paths.remove(path);
    return false;
}

int InotifyFileWatcher::addWatch(const QString& target, Role role, const QString& path)
{
    // Added to the inode's mask, not put in its place: the inode may serve other paths already.
    const uint32_t mask = (role == Role::File ? kFileMask : kFolderMask) | IN_MASK_ADD;
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(target).constData(), mask);
    if (wd < 0)
        return -1;
    Inode& inode = m_inodes[wd];
    appendOnce(role == Role::File ? inode.asFile : inode.asFolder, path);
    return wd;
}

void InotifyFileWatcher::dropRole(int wd, Role role, const QString& path)
{
    const auto it = m_inodes.find(wd);
    if (it == m_inodes.end())
        return;
    (role == Role::File ? it->asFile : it->asFolder).removeAll(path);
    // The mask keeps what the dropped role added while other roles remain; the events of a role
    // that is gone find no path.
    if (it->asFile.isEmpty() && it->asFolder.isEmpty()) {
        inotify_rm_watch(m_fd, wd);
        m_inodes.erase(it);
    }
}

bool InotifyFileWatcher::follow(const QString& path)
{
    const int watched = m_paths.value(path).fileWd;
    // The same inode gives the same descriptor: nothing changed.
    const int wd = addWatch(path, Role::File, path);
    if (wd == watched)
        return false;
    if (watched >= 0)
        dropRole(watched, Role::File, path);
    m_paths[path].fileWd = wd;
    return wd >= 0;
}

void InotifyFileWatcher::forget(int wd, QStringList& replaced)
{
    // A folder can only be removed once empty: its watched paths had lost their files already,
    // and are followed no further.
    const Inode inode = m_inodes.take(wd);
    for (const QString& path : inode.asFile) {
        m_paths[path].fileWd = -1;
        // Removed: a new file may be at the path already (its arrival may be among the events
        // still to read, which then find it watched).
        if (follow(path))
            appendOnce(replaced, path);
    }
}

void InotifyFileWatcher::readEvents()
{
    alignas(struct inotify_event) char buffer[4096];
    QStringList written;
    QStringList replaced;
    bool overflow = false;
    const auto lookAgain = [&](const QString& path) {
        if (follow(path))
            appendOnce(replaced, path);
    };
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
            // Events of a watch dropped already (a file that left its path) are no one's.
            const auto it = m_inodes.constFind(event->wd);
            if (it == m_inodes.constEnd())
                continue;
            const Inode inode = *it; // following a path below changes the roles
            if (event->mask & IN_MODIFY) {
                for (const QString& path : inode.asFile)
                    appendOnce(written, path);
            }
            const bool aboutItself = event->len == 0;
            if (aboutItself && (event->mask & (IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF))) {
                for (const QString& path : inode.asFile)
                    lookAgain(path);
            }
            if (!aboutItself && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                const QByteArray name(event->name);
                for (const QString& path : inode.asFolder)
                    if (m_paths.value(path).name == name)
                        lookAgain(path);
            }
            if (event->mask & IN_IGNORED)
                forget(event->wd, replaced);
        }
    }
    // Lost events may have been writes, or files arriving: every path is looked at again and
    // reported once.
    if (overflow) {
        const QStringList paths = m_paths.keys();
        for (const QString& path : paths) {
            lookAgain(path);
            if (m_paths.value(path).fileWd >= 0)
                appendOnce(written, path);
        }
    }
    // A new file is new content to read, whether or not it was written since it arrived.
    for (const QString& path : std::as_const(replaced))
        appendOnce(written, path);
    for (const QString& path : std::as_const(replaced))
        emit fileReplaced(path);
    for (const QString& path : std::as_const(written))
        emit fileWritten(path);
}

} // namespace bc
