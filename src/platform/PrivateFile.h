#pragma once
// A file written whole and in private. The content goes to a temporary file that is created with
// mode 0600 in the destination's folder; only commit() puts it in place, synced and renamed over
// the destination in one step. Until then the destination keeps what it held, and a writer that
// fails or is abandoned leaves nothing behind.
//
// How the destination's name is taken depends on whose file it is (see Name). A file the user
// chose replaces whatever has that name, a symbolic link included, and never one of the program's
// own files: that check is made here, for every writer, when the file is opened and again just
// before it takes the name. Only the settings file, which the user may keep as a link, is written
// where its link leads.

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <memory>

namespace bc {

// The program's own files, which no file the user saves may replace: the running program would
// go on writing into the replaced file, and the next start would find it gone.
enum class OwnFile {
    none,
    archive,  // the archive database or a file SQLite keeps beside it (-wal, -shm, -journal)
    settings, // the settings file
};

class PrivateFile {
public:
    enum class Name {
        // A file the user chose. The name is replaced by the new file, whatever is there: a
        // symbolic link is replaced, never followed. Refused (nothing written, refusal() says
        // which) when the name leads to one of the program's own files (see ownFileNamedBy).
        chosen,
        // The program's own settings file, which the user may keep as a symbolic link: a link
        // stays a link, and the file it leads to (through every link, also one that leads nowhere
        // yet) is the one replaced, with its temporary file beside it.
        settingsThroughLinks,
    };

    explicit PrivateFile(QString destination, Name name = Name::chosen);
    ~PrivateFile(); // removes the temporary file unless it was committed
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    // A database that a chosen destination must not name either: a copy never lands on the
    // database it is made from. The archive is refused without it.
    void setSourceDatabase(const QString& database) { m_sourceDatabase = database; }

    // Creates the temporary file; false (with errorString()) when the folder can't take it or
    // the destination is refused.
    bool open();
    // The open temporary file, for writers that stream into a device.
    QFile& device() { return *m_file; }
    // Its path, for writers that need one (close device() before they open it).
    const QString& temporaryPath() const { return m_tempPath; }

    // Writes the bytes at the end of the open temporary file; false (with errorString()) when they
    // could not all be written.
    bool append(QByteArrayView bytes);

    // Flushes and syncs the content, makes it 0600 and renames it over the destination. A chosen
    // destination is checked once more first, against what has its name at that moment.
    bool commit();
    // Drops the temporary file; the destination stays as it was.
    void discard();

    // The system's text for the last failure ("Permission denied", "No space left on device").
    const QString& errorString() const { return m_error; }
    // Which of the program's own files a chosen destination named, when open() or commit()
    // refused it; none otherwise.
    OwnFile refusal() const { return m_refusal; }

    // Which of the program's own files `path` names, if any: the archive (paths::archiveDatabase())
    // or a file SQLite keeps beside it, `sourceDatabase` and its companions as well when given,
    // or the settings file (UserDefaults::standardPath()); under any name: symbolic links (also
    // dangling ones and linked folders), "." and "..", a hard link. Tells by path and file status
    // only; never opens a file.
    static OwnFile ownFileNamedBy(const QString& path, const QString& sourceDatabase = {});

    // Removes what writers of `destination` killed before commit() left behind: the user's
    // regular files named like this class's temporary files beside it (beside the file it leads
    // to, when it is a link, as the settings file is written). Only for a destination no one else
    // writes at that moment (a file of the program's own, at start). Returns how many were removed.
    static int removeLeftovers(const QString& destination);

    // open(), one write of the bytes, commit(). On failure `error` holds the system's text.
    static bool write(const QString& destination, const QByteArray& bytes, QString* error = nullptr,
        Name name = Name::chosen);

    // Creates the folder and every missing parent with mode 0700. An existing folder of the
    // user's loses its group and other permissions; the owner's own are kept, so a folder the
    // user made read-only stays read-only. True when the folder exists afterwards.
    static bool makeFolder(const QString& path);
    // Sets the mode of a file of the user's; false when there is none, or it is someone else's
    // (another account's, or root's after a run with sudo), which is left as it is.
    static bool setModeIfOwned(const QString& path, unsigned mode);

private:
    bool fail(int err);
    bool refused();

    QString m_destination;
    Name m_name;
    QString m_sourceDatabase;
    QString m_target; // what rename() replaces: the destination, or the file its links lead to
    QString m_tempPath;
    std::unique_ptr<QFile> m_file;
    QString m_error;
    OwnFile m_refusal = OwnFile::none;
    bool m_committed = false;
};

} // namespace bc
