#pragma once
// Write events on files, followed by path. A watch reports writes to whatever file is at its
// path: when another file takes the path's place (renamed over it, or made again after the
// file was removed), the new file is watched from then on, and the replaced one, wherever it
// went, reports nothing more. The path stays watched while it has no file, and while its folders
// are gone (an installer removes a folder and makes it again): the next file at it is found. A
// path with no file when watching begins cannot be watched.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

class QSocketNotifier;

namespace bc {

class FileWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FileWatcher() override = default;

    // Starts reporting writes to the file (or folder) at path; false when nothing can be watched
    // there now (missing, no access). A path watched already stays so: true while the watcher can
    // tell when a file is there, whether or not one is there now. Events come on the thread of
    // this object.
    virtual bool watch(const QString& path) = 0;

signals:
    // One or more writes happened to the file at a watched path since the last report.
    void fileWritten(const QString& path);
    // Another file took the place of the one watched at path: what was read of the old file
    // says nothing of this one. A fileWritten for the path follows, as the new file is all new
    // content to its reader.
    void fileReplaced(const QString& path);
};

// inotify, read through a socket notifier on the event loop of this object's thread. Each path
// has a watch on the file found there, for its writes, and watches on the folders that lead to
// it. The nearest of them that exists (its own folder, while that is there) names the entries
// that appear in it, so that the file, or the next folder on the way down to it, is found as it
// arrives; the ones above tell only of their own removal or move, after which the path is
// followed again from the nearest folder that exists then.
class InotifyFileWatcher final : public FileWatcher {
    Q_OBJECT
public:
    explicit InotifyFileWatcher(QObject* parent = nullptr);
    ~InotifyFileWatcher() override;

    bool watch(const QString& path) override;

private:
    enum class Role {
        File,   // the file at the path
        Folder, // the nearest folder on the way to the path that exists: its new entries
        Above,  // a folder above that one: its own removal or move
    };
    // inotify gives one watch, with one mask, per inode: a folder holding two watched files, or
    // watched itself besides holding one, is one watch that serves them all.
    struct Inode {
        // The watched paths it serves, by role.
        QStringList asFile;
        QStringList asFolder;
        QStringList asAbove;
        uint32_t mask = 0; // what was asked of inotify for it
    };
    struct FolderWatch {
        int wd;
        Role role;
        QString folder; // where it was found
        // One role of one inode, wherever it was found (a link can lead to a folder twice).
        bool operator==(const FolderWatch& o) const { return wd == o.wd && role == o.role; }
    };
    struct Path {
        QStringList steps;          // the folders from the root down to the one the path is in
        QByteArray name;            // its entry in that folder
        int fileWd = -1;            // the file at the path; -1 while there is none
        QList<FolderWatch> folders; // from the root down to the nearest folder that exists
        QByteArray next;            // the entry of that folder on the way to the path
        bool inOwnFolder = false;   // that folder is the path's own: `next` is the file's name
        int nearestWd = -1;         // that folder's watch; -1 when it could not be watched
    };

    static uint32_t maskOf(Role role);
    static QStringList& roleList(Inode& inode, Role role);

    // Adds a role to what is at target now; its watch descriptor, or -1.
    int addWatch(const QString& target, Role role, const QString& path);
    // Takes a role away from an inode (found at `where`, when it is still there); an inode with
    // none left is no longer watched.
    void dropRole(int wd, Role role, const QString& path, const QString& where);
    // Puts the path's folder watches on the folders that lead to it now.
    void arm(const QString& path);
    // Puts the path's file watch on the file at the path now. True when that is another file
    // than the one watched before (or the first).
    bool follow(const QString& path);
    // arm(), then follow(): the path looked at again from the root.
    bool rearm(const QString& path);
    // An inode that inotify stopped watching (removed, or on a file system unmounted).
    void forget(int wd, QStringList& replaced);
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, Inode> m_inodes; // watch descriptor -> roles
    QHash<QString, Path> m_paths;
};

} // namespace bc
