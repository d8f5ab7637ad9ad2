#pragma once
// A file written whole and in private. The content goes to a temporary file that is created with
// mode 0600 in the destination's folder; only commit() puts it in place, synced and renamed over
// the destination in one step. Until then the destination keeps what it held, and a writer that
// fails or is abandoned leaves nothing behind.
//
// A destination that is a symbolic link stays a link: the file it leads to (through every link,
// also one that leads nowhere yet) is the one written, with its temporary file beside it.

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <memory>

namespace bc {

class PrivateFile {
public:
    explicit PrivateFile(QString destination);
    ~PrivateFile(); // removes the temporary file unless it was committed
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    // Creates the temporary file; false (with errorString()) when the folder can't take it.
    bool open();
    // The open temporary file, for writers that stream into a device.
    QFile& device() { return *m_file; }
    // Its path, for writers that need one (close device() before they open it).
    const QString& temporaryPath() const { return m_tempPath; }

    // Writes the bytes at the end of the open temporary file; false (with errorString()) when they
    // could not all be written.
    bool append(QByteArrayView bytes);

    // Flushes and syncs the content, renames it over the destination and makes that 0600.
    bool commit();
    // Drops the temporary file; the destination stays as it was.
    void discard();

    // The system's text for the last failure ("Permission denied", "No space left on device").
    const QString& errorString() const { return m_error; }

    // Removes what writers of `destination` killed before commit() left behind: the user's
    // regular files named like this class's temporary files beside it (beside the file it leads
    // to, when it is a link). Only for a destination
    // no one else writes at that moment (a file of the program's own, at start). Returns how
    // many were removed.
    static int removeLeftovers(const QString& destination);

    // open(), one write of the bytes, commit(). On failure `error` holds the system's text.
    static bool write(const QString& destination, const QByteArray& bytes, QString* error = nullptr);

    // Creates the folder and every missing parent with mode 0700. An existing folder of the
    // user's loses its group and other permissions; the owner's own are kept, so a folder the
    // user made read-only stays read-only. True when the folder exists afterwards.
    static bool makeFolder(const QString& path);
    // Sets the mode of a file of the user's; false when there is none, or it is someone else's
    // (another account's, or root's after a run with sudo), which is left as it is.
    static bool setModeIfOwned(const QString& path, unsigned mode);

private:
    bool fail(int err);

    QString m_destination;
    QString m_target; // the destination with its links followed, as open() found it
    QString m_tempPath;
    std::unique_ptr<QFile> m_file;
    QString m_error;
    bool m_committed = false;
};

} // namespace bc
