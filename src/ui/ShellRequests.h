#pragma once
// What a window asks of the application shell that owns the windows. A window calls a request;
// the running program's shell listens to the signals and opens what is asked for. Without a
// shell (a window shown on its own) a request does nothing.

#include <QObject>

namespace bc {

class ShellRequests : public QObject {
    Q_OBJECT
public:
    static ShellRequests& shared();

    // The action of every "privacy notice" button (preferences, help).
    void showPrivacyNotice() { emit privacyNoticeRequested(); }
    // The welcome guide from its first page, closable.
    void showWelcomeGuide() { emit welcomeGuideRequested(); }

signals:
    void privacyNoticeRequested();
    void welcomeGuideRequested();

private:
    ShellRequests() = default;
};

} // namespace bc
