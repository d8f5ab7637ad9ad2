#pragma once
// An exclusive lock on the file at a path, waited for while another process holds it and held
// while the object lives: what makes a claim of the user's session one step. The file is a
// private regular file of this user, made when missing and kept. Whatever else stands at that
// name (another account's file, a link, a folder, a pipe) is replaced by a new file of ours.
// Copies put a file at the name only with the folder locked, and only where none of ours is: so a
// file of ours, once there, stays the session's lock (in a folder of the user's own nobody else
// can remove it), and every copy locks that same file. A link is never followed and a file of
// another account never locked, so nobody else can hold the launch up. When the lock cannot be
// had (the folder is another account's, nothing can be made in it), held() is false and problem()
// says why.

#include <QByteArray>
#include <QString>

namespace bc {

class SessionLock {
public:
    explicit SessionLock(const QString& path);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // Why the lock is not held ("the lock file ... cannot be used: ..."); empty when it is.
    QString problem() const { return m_problem; }

    // Whether the folder at `path` (a link not followed) is one in which nobody but this user can
    // place, replace or remove a name, as the lock file's folder must be: a real folder of the
    // user's that no other account may write in, or one with the sticky bit, where an entry of
    // ours stays ours.
    static bool isFolderOfOurOwn(const QString& path);

private:
    bool lockOnce();
    bool placeLockFile();
    bool placeLockFileWithFolderLocked();
    bool failToReplace(int error);
    bool fail(const QString& why);

    QString m_path;
    QString m_folder;
    QByteArray m_base;
    int m_dir = -1;
    int m_fd = -1;
    QString m_problem;
};

} // namespace bc
