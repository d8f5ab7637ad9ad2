#pragma once
// Write events on single files. Like a file-descriptor event source, a watch follows the file it
// found when watching began: a file replaced or removed later reports nothing more, and a file
// that does not exist yet cannot be watched.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;

namespace bc {

class FileWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FileWatcher() override = default;

    // Starts reporting writes to the file (or folder) at path; false when it cannot be watched
    // (missing, no access). Events come on the thread of this object.
    virtual bool watch(const QString& path) = 0;

signals:
    // One or more writes happened to a watched file since the last report.
    void fileWritten(const QString& path);
};

// inotify, read through a socket notifier on the event loop of this object's thread.
class InotifyFileWatcher final : public FileWatcher {
    Q_OBJECT
public:
    explicit InotifyFileWatcher(QObject* parent = nullptr);
    ~InotifyFileWatcher() override;

    bool watch(const QString& path) override;

private:
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QString> m_paths; // watch descriptor -> path
};

} // namespace bc
