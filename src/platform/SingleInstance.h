#pragma once
// One running copy per user. The first copy listens on a local socket named from the bundle
// identifier and the user id; a later copy finds it, sends "activate" and leaves once the first
// answers that it came forward. Whether a copy runs is what its socket says: a refused connection,
// or one that closes without an answer (a copy killed a moment before, whose queued connections
// the kernel closes with its socket), means none runs, and the later copy takes the socket over. A
// connection that stays open is a running copy whose main thread is busy (a long purge at launch,
// a stopped process): the later copy waits for its answer however long that takes.
// Asking, removing a socket left behind and listening are one step for the user's whole session:
// a lock file beside the socket is held across them, so two copies started together never both
// listen. The lock is always taken, never skipped: what stands at its name and is not a private
// file of the user's (another account's file, a link, a folder) is replaced by one, which the
// socket's folder allows because it is the user's own. Where the lock cannot be had (a folder of
// another account) a running copy is still asked, but no copy takes over: claim() says why.
// Only a socket of the same user counts: one that another account listens on is never taken for
// a running copy, and is removed like a socket left behind. The default name always lies in a
// folder of the user's own.

#include <QObject>
#include <QString>

class QLocalServer;

namespace bc {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* bundleIdentifier = "com.kiv.Brindlecast";

    // serverName empty: defaultServerName().
    explicit SingleInstance(QString serverName = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "com.kiv.Brindlecast.<uid>", in $XDG_RUNTIME_DIR when that is a real folder (not a link)
    // of the user's in which no other account can replace a name. Otherwise in the
    // folder "com.kiv.Brindlecast-<uid>" of the temporary folder, made private (0700) and
    // checked to be the user's own; when another account holds that name, in the data folder.
    static QString defaultServerName();

    // The lock file that makes claim() one step: the socket's path with ".lock" added.
    static QString lockFileName(const QString& serverName);

    // True when no other copy runs: this copy now listens. False when another copy runs; it has
    // then been sent "activate" and answered. Waits while a running copy is busy, and while
    // another copy of the session claims. Also false, with problem() set, when no copy answers
    // but this one cannot take over safely: the lock file cannot be had, or the socket cannot be
    // listened on.
    bool claim();
    QString serverName() const { return m_name; }
    // Why the last claim() neither took over nor was answered, in a sentence; empty otherwise.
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
    // Whether a copy of this user listens and answers "activate".
    bool askRunningCopy() const;

    QString m_name;
    QString m_problem;
    QLocalServer* m_server = nullptr;
};

} // namespace bc
