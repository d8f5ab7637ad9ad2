#include "platform/FileWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bc {

namespace {

// A file: its writes, and what may mean that it left its path (moved away; unlinked, which
// changes its link count; gone for good).
constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A folder on the way to a path: its removal or move, after which another folder, or none, is
// at its place. Nothing that happens inside it wakes us.
constexpr uint32_t kAboveMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The nearest folder that exists: besides, entries that appear in it, made there or moved in (a
// rename over an entry is a move in).
constexpr uint32_t kFolderMask = kAboveMask | IN_CREATE | IN_MOVED_TO;

// Folders that keep coming and going as a path is armed: looks before giving up on that round
// (what happens afterwards at the folders watched then is still told).
constexpr int kArmAttempts = 16;

template <typename T>
void appendOnce(QList<T>& list, const T& item)
{
    if (!list.contains(item))
        list.append(item);
}

// The folders from the root down to `folder` (absolute and clean), the root first.
QStringList foldersTo(const QString& folder)
{
    QStringList steps { QStringLiteral("/") };
    QString prefix;
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        prefix += u'/' + part;
        steps.append(prefix);
    }
    return steps;
}

bool isFolder(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// How many of the steps, from the first, are folders now.
int existingDepth(const QStringList& steps)
{
    int depth = 0;
    while (depth < steps.size() && isFolder(steps[depth]))
        ++depth;
    return depth;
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

uint32_t InotifyFileWatcher::maskOf(Role role)
{
    switch (role) {
    case Role::File:
        return kFileMask;
    case Role::Folder:
        return kFolderMask;
    case Role::Above:
        break;
    }
    return kAboveMask;
}

QStringList& InotifyFileWatcher::roleList(Inode& inode, Role role)
{
    switch (role) {
    case Role::File:
        return inode.asFile;
    case Role::Folder:
        return inode.asFolder;
    case Role::Above:
        break;
    }
    return inode.asAbove;
}

bool InotifyFileWatcher::watch(const QString& path)
{
    if (m_fd < 0 || path.isEmpty())
        return false;
    // A path watched already is followed whether or not a file is there now: what its caller
    // needs to know is whether the next file at it will be reported.
    if (const auto it = m_paths.constFind(path); it != m_paths.constEnd())
        return it->fileWd >= 0 || it->nearestWd >= 0;
    const QFileInfo info(path);
    Path watched;
    watched.steps = foldersTo(QDir::cleanPath(info.absolutePath()));
    watched.name = QFile::encodeName(info.fileName());
    m_paths.insert(path, watched);
    // The folders first, so that a file taking the path's place from now on is seen arriving.
    // Without them the file found is watched all the same, as long as it stays at the path.
    if (rearm(path))
        return true;
    for (const FolderWatch& w : std::as_const(m_paths[path].folders))
        dropRole(w.wd, w.role, path, w.folder);
    m_paths.remove(path);
    return false;
}

int InotifyFileWatcher::addWatch(const QString& target, Role role, const QString& path)
{
    const uint32_t mask = maskOf(role);
    // Added to the inode's mask, not put in its place: the inode may serve other paths already.
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(target).constData(), mask | IN_MASK_ADD);
    if (wd < 0)
        return -1;
    Inode& inode = m_inodes[wd];
    inode.mask |= mask;
    appendOnce(roleList(inode, role), path);
    return wd;
}

void InotifyFileWatcher::dropRole(int wd, Role role, const QString& path, const QString& where)
{
    const auto it = m_inodes.find(wd);
    if (it == m_inodes.end())
        return;
    roleList(*it, role).removeAll(path);
    if (it->asFile.isEmpty() && it->asFolder.isEmpty() && it->asAbove.isEmpty()) {
        // Its IN_IGNORED, still to be read, finds no inode: inotify numbers watches cyclically,
        // so this number goes to no other watch before then.
        inotify_rm_watch(m_fd, wd);
        m_inodes.erase(it);
        return;
    }
    // The mask narrows to what the other roles ask, so that a folder that was the nearest to a
    // path and is now above it no longer wakes us for every entry made in it. inotify sets a
    // mask by path: when another inode is there now, that one keeps its own mask (or, being no
    // one's, its watch goes), and this one keeps its wider mask, whose extra events find no path.
    uint32_t wanted = 0;
    for (const Role r : { Role::File, Role::Folder, Role::Above })
        if (!roleList(*it, r).isEmpty())
            wanted |= maskOf(r);
    if (wanted == it->mask)
        return;
    const QByteArray target = QFile::encodeName(where);
    const int found = inotify_add_watch(m_fd, target.constData(), wanted);
    if (found == wd) {
        it->mask = wanted;
    } else if (found >= 0) {
        if (const auto other = m_inodes.constFind(found); other != m_inodes.constEnd())
            inotify_add_watch(m_fd, target.constData(), other->mask);
        else
            inotify_rm_watch(m_fd, found);
    }
}

void InotifyFileWatcher::arm(const QString& path)
{
    const QStringList steps = m_paths.value(path).steps;
    QList<FolderWatch> added;
    QList<FolderWatch> kept;
    int depth = 0;
    int nearestWd = -1;
    for (int attempt = 0; attempt < kArmAttempts; ++attempt) {
        depth = existingDepth(steps);
        kept.clear();
        nearestWd = -1;
        for (int i = 0; i < depth; ++i) {
            const Role role = i + 1 == depth ? Role::Folder : Role::Above;
            const int wd = addWatch(steps[i], role, path);
            if (wd < 0)
                continue; // no access, or gone meanwhile
            const FolderWatch w { wd, role, steps[i] };
            kept.append(w);
            appendOnce(added, w);
            if (role == Role::Folder)
                nearestWd = wd;
        }
        // A folder made on the way after it was looked for, and before the folder that holds it
        // was watched, told no one: look again, now that every folder found is watched.
        if (existingDepth(steps) == depth)
            break;
    }
    // Dropped after the new ones are added: an inode that stays on the way keeps its watch.
    Path& p = m_paths[path];
    const QList<FolderWatch> before = p.folders + added;
    for (const FolderWatch& w : before)
        if (!kept.contains(w))
            dropRole(w.wd, w.role, path, w.folder);
    p.folders = kept;
    p.nearestWd = nearestWd;
    p.inOwnFolder = depth == steps.size();
    p.next = p.inOwnFolder ? p.name : QFile::encodeName(steps[depth].section(u'/', -1));
}

bool InotifyFileWatcher::follow(const QString& path)
{
    const int watched = m_paths.value(path).fileWd;
    // The same inode gives the same descriptor: nothing changed.
    const int wd = addWatch(path, Role::File, path);
    if (wd == watched)
        return false;
    if (watched >= 0)
        dropRole(watched, Role::File, path, path);
    m_paths[path].fileWd = wd;
    return wd >= 0;
}

bool InotifyFileWatcher::rearm(const QString& path)
{
    arm(path);
    return follow(path);
}

void InotifyFileWatcher::forget(int wd, QStringList& replaced)
{
    // Every mention of the descriptor goes before anything is watched again: inotify may give
    // the same number to a watch added from now on.
    const Inode inode = m_inodes.take(wd);
    QStringList lostFolder;
    for (const QStringList* paths : { &inode.asFolder, &inode.asAbove }) {
        for (const QString& path : *paths) {
            const auto p = m_paths.find(path);
            if (p == m_paths.end())
                continue;
            p->folders.removeIf([wd](const FolderWatch& w) { return w.wd == wd; });
            if (p->nearestWd == wd)
                p->nearestWd = -1;
            appendOnce(lostFolder, path);
        }
    }
    for (const QString& path : inode.asFile) {
        const auto p = m_paths.find(path);
        if (p != m_paths.end() && p->fileWd == wd)
            p->fileWd = -1;
    }
    // Removed: a new file, or a new folder on the way, may be there already (its arrival may be
    // among the events still to read, which then find it watched).
    for (const QString& path : std::as_const(lostFolder))
        if (rearm(path))
            appendOnce(replaced, path);
    for (const QString& path : inode.asFile)
        if (!lostFolder.contains(path) && m_paths.contains(path) && follow(path))
            appendOnce(replaced, path);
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
    const auto lookAgainFromTheRoot = [&](const QString& path) {
        if (rearm(path))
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
            // A folder on the way is gone from its place: the path is followed from the nearest
            // folder that is there now.
            if (aboutItself && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
                for (const QStringList* paths : { &inode.asFolder, &inode.asAbove })
                    for (const QString& path : *paths)
                        lookAgainFromTheRoot(path);
            }
            if (!aboutItself && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                const QByteArray name(event->name);
                for (const QString& path : inode.asFolder) {
                    const auto p = m_paths.constFind(path);
                    if (p == m_paths.constEnd() || p->next != name)
                        continue;
                    // The file, or the next folder on the way down (with whatever it holds
                    // already: a tree moved in at once, or filled before it was watched).
                    if (p->inOwnFolder)
                        lookAgain(path);
                    else
                        lookAgainFromTheRoot(path);
                }
            }
            if (event->mask & IN_IGNORED)
                forget(event->wd, replaced);
        }
    }
    // Lost events may have been writes, or files and folders arriving or leaving: every path is
    // looked at again and reported once.
    if (overflow) {
        const QStringList paths = m_paths.keys();
        for (const QString& path : paths) {
            lookAgainFromTheRoot(path);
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
