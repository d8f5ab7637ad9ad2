#pragma once
// One running copy per user. The first copy listens on a local socket named from the bundle
// identifier and the user id; a later copy finds it, sends "activate" and leaves once the first
// answers that it came forward. Whether a copy runs is what its socket says: a refused connection,
// or one that closes without an answer (a copy killed a moment before, whose queued connections
// the kernel closes with its socket), means none runs, and the later copy takes the socket over. A
// connection that stays open is a running copy whose main thread is busy (a long purge at launch,
// a stopped process): the later copy waits for its answer however long that takes.
// Where the socket lies: the first of a list of places where a socket can work, the list in an
// order that depends on the environment alone (the runtime folder, a private folder of the
// temporary folder, one of the data folder), so that every copy of the user tries the same
// places. A place where no socket can work (a name longer than a local socket's can be, a folder
// that is not the user's own or cannot be written in, a folder standing at the socket's name) is
// passed for the next, by every copy alike. Before a copy takes a place over it asks at every
// place: a copy that started while an earlier place did not work listens further on.
// Asking, removing a socket left behind and listening are one step for the user's whole session:
// the lock file beside the socket (SessionLock) is held across them, and the lock of a place
// passed stays held while the next is tried, so two copies started together never both listen.
// The lock is always taken, never skipped: where it cannot be had (a folder of another account)
// the place is passed. Only a socket of the same user counts: one that another account listens on
// is never taken for a running copy, and is removed like a socket left behind. Every default
// place lies in a folder of the user's own.

#include <QObject>
#include <QString>

class QLocalServer;

namespace bc {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* bundleIdentifier = "com.kiv.Brindlecast";

    // serverName empty: the default places; otherwise that name alone, taken as it is.
    explicit SingleInstance(QString serverName = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The first of the default places where a socket can work, its folder made; empty when there
    // is none. The places, in order: "com.kiv.Brindlecast.<uid>" in $XDG_RUNTIME_DIR when that is
    // a real folder (not a link) of the user's in which no other account can replace a name; the
    // same name in the folder "com.kiv.Brindlecast-<uid>" of the temporary folder, made private
    // (0700) and checked to be the user's own; "run/socket" in the data folder, "run" made alike.
    static QString defaultServerName();

    // The lock file that makes claim() one step: the socket's path with ".lock" added.
    static QString lockFileName(const QString& serverName);

    // True when no other copy runs: this copy now listens, at the first place it could take. False
    // when another copy runs; it has then been sent "activate" and answered. Waits while a running
    // copy is busy, and while another copy of the session claims. Also false, with problem() set,
    // when no copy answers and this one can take no place: at none could the lock file be had and
    // the socket be listened on.
    bool claim();
    // Where this copy listens once claim() took over; before, the name given or
    // defaultServerName().
    QString serverName() const { return m_name; }
    // Why the last claim() neither took over nor was answered: a sentence, then a line for each
    // place tried with why it could not be taken. Empty otherwise.
    QString problem() const { return m_problem; }

signals:
    // Another copy asked this one to come forward.
    void activateRequested();

protected:
    // Called inside claim() once no copy has answered, before a socket left behind is removed
    // and this copy listens. Nothing by default; a test pauses here.
    virtual void beforeTakingOver() { }

private:
    void onNewConnection();
    // Removes what a crashed copy left at the name and listens there; false with why when it cannot.
    bool listenAt(const QString& name, QString* why);

    bool m_defaultPlaces;
    QString m_name;
    QString m_problem;
    QLocalServer* m_server = nullptr;
};

} // namespace bc
