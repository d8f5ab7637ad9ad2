#pragma once
// Write events on files, followed by path. A watch reports writes to whatever file is at its
// path: when another file takes the path's place (renamed over it, or made again after the
// file was removed), the new file is watched from then on, and the replaced one, wherever it
// went, reports nothing more. A path with no file when watching begins cannot be watched.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace bc {

class FileWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FileWatcher() override = default;

    // Starts reporting writes to the file (or folder) at path; false when nothing can be watched
    // there now (missing, no access). Events come on the thread of this object.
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
// has two watches: one on the file found there, for its writes, and one on its folder, which
// names the entries that appear in it, so that a file arriving at the path is found.
class InotifyFileWatcher final : public FileWatcher {
    Q_OBJECT
public:
    explicit InotifyFileWatcher(QObject* parent = nullptr);
    ~InotifyFileWatcher() override;

    bool watch(const QString& path) override;

private:
    // inotify gives one watch, with one mask, per inode: a folder holding two watched files, or
    // watched itself besides holding one, is one watch that serves them all.
    struct Inode {
        QStringList asFile;   // the watched paths at which this inode is the file
        QStringList asFolder; // the watched paths whose folder this is
    };
    struct Path {
        QByteArray name; // its entry in its folder
        int fileWd = -1; // the file at the path; -1 while there is none
    };
    enum class Role { File, Folder };

    // Adds a role to what is at target now; its watch descriptor, or -1.
    int addWatch(const QString& target, Role role, const QString& path);
    // Takes a role away from an inode; an inode with none left is no longer watched.
    void dropRole(int wd, Role role, const QString& path);
    // Puts the path's file watch on the file at the path now. True when that is another file
    // than the one watched before (or the first).
    bool follow(const QString& path);
    // An inode that inotify stopped watching (removed, or on a file system unmounted).
    void forget(int wd, QStringList& replaced);
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, Inode> m_inodes; // watch descriptor -> roles
    QHash<QString, Path> m_paths;
};

} // namespace bc
