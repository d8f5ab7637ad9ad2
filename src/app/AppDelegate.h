#pragma once
// The application's delegate: creates the capture engine and the updater, builds the tray item
// and the archive window at launch, holds back all work until the end-user agreement is
// accepted, applies retention, starts capture, runs the permission flow, and owns the windows of
// the first run, the permission prompts, the preferences and the privacy notice.
//
// The shell's own parts reach it through AppDelegate::current() and do nothing when there is none;
// the windows ask for what they need through ShellRequests.

#include "app/FileProblems.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace bc {

class Clock;
class MenuBarController;
class NotificationListener;
class Updater;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Delays and timers; the system clock when null.
        Clock* clock = nullptr;
        // The desktop updater when null.
        std::unique_ptr<Updater> updater;
        // Ends the program with status 0; QCoreApplication::exit(0) when empty.
        std::function<void()> terminate;
        // Settings of the shell's own keys; the standard user defaults when null.
        UserDefaults* defaults = nullptr;
        // False in tests: no tray icon is created.
        bool createTrayIcon = true;
        // Prints one line on standard error; tests collect the lines instead.
        std::function<void(const QString&)> printError;
    };

    AppDelegate();
    explicit AppDelegate(Options options);
    ~AppDelegate() override;

    // The running program's delegate, if any.
    static AppDelegate* current();

    void applicationDidFinishLaunching();
    void showMainWindow();
    void continueLaunch();
    void showOnboarding(bool isModal, qint64 startAtStep);
    void runPermissionFlow();
    void showFullDiskAccessWindow();
    void maybeShowLaunchAtLoginPrompt();
    void showLaunchAtLoginPrompt();
    void showPreferences();
    void finishOnboarding(bool isModal);
    void applyRetentionAtLaunch();
    void showPrivacyNotice();
    static void applyAppearance(const QString& mode);

    // Another copy of the program asked this one to come forward.
    void activateFromAnotherInstance();

    enum class WindowField { main, preferences, launchPrompt, privacyNotice, onboarding, permission };
    void closeWindow(WindowField field);
    QWidget* window(WindowField field) const;

    NotificationListener& listener() const { return *m_listener; }
    MenuBarController* menuBarController() const { return m_menuBarController; }
    Updater& updaterController() const { return *m_updater; }

    bool fdaPromptDismissedThisSession() const { return m_fdaPromptDismissedThisSession; }
    void setFdaPromptDismissedThisSession(bool v) { m_fdaPromptDismissedThisSession = v; }
    bool launchAtLoginPromptDismissedThisSession() const { return m_launchAtLoginPromptDismissedThisSession; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose(QWidget* window);
    QPointer<QWidget>& field(WindowField f);
    void present(QWidget* w);
    void frame(QWidget* w, const QString& title, QSize size, bool closable, bool resizable, bool miniaturizable,
        QSize minimum = {});
    void centre(QWidget* w);
    void buildMainWindow();
    void reportFileProblems();
    void reportSettingsSaveFailure(const UserDefaults::SaveFailure& failure);
    void showFileProblemMessages(QWidget* parent);

    Clock& m_clock;
    UserDefaults& m_defaults;
    std::function<void()> m_terminate;
    std::function<void(const QString&)> m_printError;
    bool m_createTrayIcon;
    // Problems with our own files found at launch, until their messages are shown.
    FileProblems m_fileProblems;
    bool m_fileProblemMessagesShown = false;
    // Told when a save of the settings fails first.
    std::shared_ptr<UserDefaults::SaveFailureWatcher> m_settingsSaveWatcher;

    MenuBarController* m_menuBarController = nullptr;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_preferencesWindow;
    QPointer<QWidget> m_launchPromptWindow;
    QPointer<QWidget> m_privacyNoticeWindow;
    QPointer<QWidget> m_onboardingWindow;
    QPointer<QWidget> m_permissionWindow;
    bool m_fdaPromptDismissedThisSession = false;
    bool m_launchAtLoginPromptDismissedThisSession = false;
    // The onboarding window is watched (its closing may end the program) in its first-run form.
    bool m_onboardingIsFirstRun = false;
    NotificationListener* m_listener = nullptr;
    std::unique_ptr<Updater> m_updater;
};

} // namespace bc
