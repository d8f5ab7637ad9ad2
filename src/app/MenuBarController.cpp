/*
 * Drives the tray item. The badge shows the listener's notification count minus a last-seen count,
 * which is read from user defaults at construction and written back by markSeen, so a cleared
 * badge stays cleared across restarts. bindBadge recomputes the badge on every
 * notificationsChanged. refreshIcon redraws the bell at six sizes with the badge text and sets the
 * tooltip. Without a tray icon the title and counts still update and only the drawing is skipped.
 * Menu actions reach the rest of the program through AppDelegate::current() and do nothing when it
 * returns null.
 */
#include "app/MenuBarController.h"

#include "app/AppDelegate.h"
#include "capture/NotificationListener.h"
#include "diagnostics/DiagnosticsWindow.h"
#include "help/HelpWindow.h"
#include "platform/L10n.h"
#include "platform/LaunchAgentManager.h"
#include "platform/Paths.h"
#include "platform/Symbols.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "store/SettingsKeys.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSystemTrayIcon>

namespace bc {

namespace {

// Paints the bell at each common tray size so the platform can pick the closest one. When title is
// non-empty after trimming, it also draws a red pill holding that text in the top-right corner.
QIcon bellIcon(const QString& title)
{
    QIcon icon;
    for (int px : { 16, 22, 24, 32, 48, 64 }) {
        QPixmap pm(px, px);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A light bell with a soft dark edge reads on dark and light panels alike.
        const int bell = px * 7 / 8;
        // The bell fills 7/8 of the pixmap and is centred: at 32 px it is 28 px wide with a 2 px
        // margin on each side.
        const QRect r((px - bell) / 2, (px - bell) / 2, bell, bell);
        // A 45% black copy drawn one pixel lower forms the shadow under the light bell.
        p.setOpacity(0.45);
        p.drawPixmap(r.translated(0, 1), Symbols::pixmap(QStringLiteral("bell.fill"), bell, QColor(0, 0, 0)));
        p.setOpacity(1.0);
        p.drawPixmap(r, Symbols::pixmap(QStringLiteral("bell.fill"), bell, QColor(0xf4, 0xf4, 0xf4)));
        const QString count = title.trimmed();
        if (!count.isEmpty()) {
            QFont f = QApplication::font();
            f.setBold(true);
            // The font is about 9/22 of the icon size, never below 7 px: 22 px gives 9, and 16 px
            // gives 6, which is raised to 7.
            f.setPixelSize(std::max(7, px * 9 / 22));
            p.setFont(f);
            const QFontMetrics fm(f);
            const int h = fm.height();
            // The pill is never narrower than it is tall, so a single digit makes a circle; longer
            // text gets half a height of padding.
            const int w = std::max(h, fm.horizontalAdvance(count) + h / 2);
            const QRectF badge(px - w, 0, w, h);
            QPainterPath path;
            path.addRoundedRect(badge, h / 2.0, h / 2.0);
            p.fillPath(path, QColor(0xff, 0x3b, 0x30));
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, count);
        }
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

MenuBarController::MenuBarController(NotificationListener& listener, UserDefaults& defaults, bool createTrayIcon,
    QObject* parent)
    : QObject(parent), m_listener(listener), m_defaults(defaults), m_lastSeenCount(settings::read(defaults, settings::menuBarLastSeenCount))
{
    if (createTrayIcon)
        m_tray = new QSystemTrayIcon(this);
    setupButton();
    bindBadge();
}

MenuBarController::~MenuBarController() { delete m_trayMenu; }

QString MenuBarController::badgeTitle(qint64 count)
{
    if (count < 1)
        return {};
    if (count < 100)
        return u' ' + QString::number(count);
    return QStringLiteral(" 99+");
}

void MenuBarController::setupButton()
{
    // Cleared before the tray check, so title() starts empty even when no tray icon exists.
    m_title.clear();
    if (!m_tray)
        return;
    // The menu has no parent, which is why the destructor deletes it. It is refilled on every
    // aboutToShow, so the launch-at-login check and the disk-access entry reflect the state at the
    // moment of opening.
    m_trayMenu = new QMenu;
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this] { fillMenu(m_trayMenu); });
    m_tray->setContextMenu(m_trayMenu);
    // Left click (Trigger) and middle click are routed through statusBarButtonClicked with the
    // live modifier state, since the activation signal carries none.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            statusBarButtonClicked(QGuiApplication::queryKeyboardModifiers(), Qt::LeftButton);
        else if (reason == QSystemTrayIcon::MiddleClick)
            statusBarButtonClicked(QGuiApplication::queryKeyboardModifiers(), Qt::MiddleButton);
    });
    refreshIcon();
    m_tray->show();
}

void MenuBarController::updateBadge(qint64 count)
{
    m_title = badgeTitle(count);
    refreshIcon();
}

void MenuBarController::refreshIcon()
{
    if (!m_tray)
        return;
    m_tray->setIcon(bellIcon(m_title));
    // The tooltip recomputes the real count from the listener instead of using m_title, so it
    // shows for example 150 while the badge reads 99+.
    const qint64 n = std::max<qint64>(0, m_listener.notifications().size() - m_lastSeenCount);
    m_tray->setToolTip(m_title.isEmpty() ? L10n::text(QStringLiteral("menu.tooltip"))
                                         : L10n::format(QStringLiteral("menu.tooltip.badge"), n));
}

void MenuBarController::bindBadge()
{
    auto apply = [this] {
        // Clamped at 0 in case the list has shrunk below the stored last-seen count.
        updateBadge(std::max<qint64>(0, m_listener.notifications().size() - m_lastSeenCount));
    };
    // Queued, so the badge is updated from the event loop after the change signal has returned.
    connect(&m_listener, &NotificationListener::notificationsChanged, this, apply, Qt::QueuedConnection);
    // Applied once now, so the badge is right before the first change arrives.
    apply();
}

void MenuBarController::markSeen()
{
    // Stores the absolute count, not a difference, so later badges count from here; it is
    // persisted so a restart starts from the same point.
    m_lastSeenCount = m_listener.notifications().size();
    settings::write(m_defaults, settings::menuBarLastSeenCount, m_lastSeenCount);
    m_title.clear();
    refreshIcon();
}

void MenuBarController::statusBarButtonClicked(Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    if ((modifiers & Qt::AltModifier) || button == Qt::MiddleButton) {
        openDiagnosticsWindow();
        return;
    }
    // Without a tray the menu pointer is null, and a plain click then does nothing.
    if (m_trayMenu)
        m_trayMenu->popup(QCursor::pos());
}

QMenu* MenuBarController::buildMenu()
{
    auto* menu = new QMenu;
    fillMenu(menu);
    return menu;
}

void MenuBarController::fillMenu(QMenu* menu)
{
    // Cleared first because the same tray menu is refilled on every show; without this, items
    // would pile up.
    menu->clear();
    // Each action's objectName is its localization key, so it can be found by key. A null slot
    // leaves the action unconnected.
    auto add = [&](const QString& key, void (MenuBarController::*slot)(), const QKeySequence& shortcut = {}) {
        QAction* a = menu->addAction(L10n::text(key));
        a->setObjectName(key);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        if (!shortcut.isEmpty())
            a->setShortcut(shortcut);
        return a;
    };

    // A disabled title line with fixed, untranslated text.
    QAction* header = menu->addAction(QStringLiteral("Brindlecast"));
    header->setObjectName(QStringLiteral("header"));
    header->setEnabled(false);
    menu->addSeparator();
    add(QStringLiteral("menu.openCofra"), &MenuBarController::openCofra, QKeySequence(QStringLiteral("Ctrl+O")));
    add(QStringLiteral("menu.help.title"), &MenuBarController::openHelp, QKeySequence(QStringLiteral("Ctrl+?")));
    add(QStringLiteral("menu.welcome.title"), &MenuBarController::openWelcomeGuide);
    add(QStringLiteral("menu.preferences.title"), &MenuBarController::openPreferences, QKeySequence(QStringLiteral("Ctrl+,")));
    menu->addSeparator();
    LaunchAgentManager& agent = LaunchAgentManager::shared();
    QAction* login = add(QStringLiteral("menu.launchAtLogin"), &MenuBarController::toggleLaunchAtLogin);
    login->setCheckable(true);
    // The check mark is read from the agent when the menu fills; toggleLaunchAtLogin changes the
    // agent, and the next fill shows the result.
    login->setChecked(agent.isEnabled());
    // The disk-access entry appears only while the system database cannot be read.
    if (!paths::systemDatabaseReadable())
        add(QStringLiteral("menu.fullDiskAccess"), &MenuBarController::openFullDiskAccess);
    menu->addSeparator();
    add(QStringLiteral("menu.checkForUpdates"), &MenuBarController::checkForUpdates);
    menu->addSeparator();
    QAction* quit = menu->addAction(L10n::text(QStringLiteral("menu.quit")));
    quit->setObjectName(QStringLiteral("menu.quit"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Quit goes straight to the application's event loop, not through a slot on this object.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
}

void MenuBarController::openCofra()
{
    if (AppDelegate* d = AppDelegate::current())
        d->showMainWindow();
}

void MenuBarController::openHelp() { openHelpWindow(); }

void MenuBarController::openWelcomeGuide()
{
    if (AppDelegate* d = AppDelegate::current())
        d->showOnboarding(false, 0);
}

void MenuBarController::openPreferences()
{
    if (AppDelegate* d = AppDelegate::current())
        d->showPreferences();
}

void MenuBarController::toggleLaunchAtLogin()
{
    LaunchAgentManager& agent = LaunchAgentManager::shared();
    // The agent's current state decides the direction, not the menu's check mark.
    if (agent.isEnabled())
        agent.unregisterItem();
    else
        agent.registerItem();
}

void MenuBarController::openFullDiskAccess()
{
    AppDelegate* d = AppDelegate::current();
    if (!d)
        return;
    // Both the stored skip and the per-session dismissal are cleared before the window is shown,
    // so choosing the entry from the menu overrides an earlier skip.
    settings::write(m_defaults, settings::fdaSkipped, false);
    d->setFdaPromptDismissedThisSession(false);
    d->showFullDiskAccessWindow();
}

void MenuBarController::checkForUpdates()
{
    if (AppDelegate* d = AppDelegate::current())
        d->updaterController().checkForUpdates();
}

} // namespace bc
