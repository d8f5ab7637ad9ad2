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
// listen. Only a socket of the same user counts: one that another account listens on is never
// taken for a running copy, and the socket itself lies in a folder no other account can enter.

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

    // "com.kiv.Brindlecast.<uid>", in $XDG_RUNTIME_DIR when that is set. Otherwise in the
    // folder "com.kiv.Brindlecast-<uid>" of the temporary folder, made private (0700) and
    // checked to be the user's own; when another account holds that name, in the data folder.
    static QString defaultServerName();

    // The lock file that makes claim() one step: the socket's path with ".lock" added.
    static QString lockFileName(const QString& serverName);

    // True when no other copy runs: this copy now listens. False when another copy runs; it has
    // then been sent "activate" and answered. Waits while a running copy is busy, and while
    // another copy of the session claims.
    bool claim();
    QString serverName() const { return m_name; }

signals:
    // Another copy asked this one to come forward.
    void activateRequested();

protected:
    // Called inside claim() once no copy has answered, before a socket left behind is removed
    // and this copy listens. Nothing by default; a test pauses here.
    virtual void beforeTakingOver() { }

private:
    void onNewConnection();
    // Whether a copy of this user listens and answers "activate"; `foreign` is set when the
    // socket is another account's.
    bool askRunningCopy(bool* foreign) const;

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace bc
