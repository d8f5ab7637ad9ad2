#pragma once
// One running copy per user. The first copy listens on a local socket named from the bundle
// identifier and the user id; a later copy finds it, sends "activate" and leaves once the first
// answers that it came forward. A socket that takes the connection but never answers (a copy
// killed a moment before, whose socket the kernel has not closed yet) is no running copy: the
// later copy takes its place. Only a socket of the same user counts: one that another account
// listens on is never taken for a running copy, and the socket itself lies in a folder no other
// account can enter.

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

    // True when no other copy answers: this copy now listens. False when another copy runs; it
    // has then been sent "activate" and answered.
    bool claim();
    QString serverName() const { return m_name; }

    // How long claim() waits for a running copy's answer; a copy whose event loop turns answers
    // at once, so the wait runs out only where nothing would ever answer.
    static constexpr int defaultAnswerTimeoutMs = 3000;
    void setAnswerTimeout(int ms) { m_answerTimeoutMs = ms; }

signals:
    // Another copy asked this one to come forward.
    void activateRequested();

private:
    void onNewConnection();
    // Whether a copy of this user listens and answers "activate"; `foreign` is set when the
    // socket is another account's.
    bool askRunningCopy(bool* foreign) const;

    QString m_name;
    int m_answerTimeoutMs = defaultAnswerTimeoutMs;
    QLocalServer* m_server = nullptr;
};

} // namespace bc
