#pragma once
// The tray item: a bell with the number of notifications archived since the archive window was
// last opened, and a menu built afresh each time it opens. Alt-click or middle-click opens the
// diagnostics window instead.

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace bc {

class NotificationListener;
class UserDefaults;

class MenuBarController : public QObject {
    Q_OBJECT
public:
    // createTrayIcon false: no tray icon (tests); the menu and badge logic work the same.
    MenuBarController(NotificationListener& listener, UserDefaults& defaults, bool createTrayIcon = true,
        QObject* parent = nullptr);
    ~MenuBarController() override;

    // "" below 1, " <n>" up to 99, " 99+" from 100.
    static QString badgeTitle(qint64 count);

    void setupButton();
    void updateBadge(qint64 count);
    // A new menu with every item; the caller owns it.
    QMenu* buildMenu();
    void bindBadge();
    void markSeen();

    // What the tray item shows beside the bell ("" when nothing is new).
    QString title() const { return m_title; }
    qint64 lastSeenCount() const { return m_lastSeenCount; }

    // A click on the tray item: with Alt held, or with the middle button, the diagnostics
    // window opens; otherwise the menu.
    void statusBarButtonClicked(Qt::KeyboardModifiers modifiers, Qt::MouseButton button);

public slots:
    void openCofra();
    void openHelp();
    void openWelcomeGuide();
    void openPreferences();
    void toggleLaunchAtLogin();
    void openFullDiskAccess();
    void checkForUpdates();

private:
    void fillMenu(QMenu* menu);
    void refreshIcon();

    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    NotificationListener& m_listener;
    UserDefaults& m_defaults;
    qint64 m_lastSeenCount = 0;
    QString m_title;
};

} // namespace bc
