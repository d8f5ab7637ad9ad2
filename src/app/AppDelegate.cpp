#include "app/AppDelegate.h"

#include "app/FullDiskAccessView.h"
#include "app/LaunchAtLoginPromptView.h"
#include "app/MenuBarController.h"
#include "app/OnboardingView.h"
#include "archive/ContentView.h"
#include "capture/NotificationListener.h"
#include "platform/Accessibility.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/L10n.h"
#include "platform/LaunchAgentManager.h"
#include "platform/Paths.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "preferences/PreferencesView.h"
#include "preferences/PrivacyNoticeView.h"
#include "store/CofraStore.h"
#include "store/DiagnosticsStore.h"
#include "store/PreferencesStore.h"
#include "store/SettingsKeys.h"
#include "ui/ShellRequests.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <cstdio>
#include <optional>
#include <utility>

namespace bc {

namespace {

AppDelegate*& currentDelegate()
{
    static AppDelegate* d = nullptr;
    return d;
}

// How long (ms) a window waits after the step that calls for it.
constexpr int onboardingDelayMs = 400;
constexpr int fullDiskAccessDelayMs = 300;
constexpr int launchAtLoginPromptDelayMs = 600;

// The main window: as wide as the list asks for plus a margin, within bounds; a saved size smaller
// than the minimum or larger than the screen is ignored.
constexpr int mainWindowWidthMargin = 40;
constexpr int mainWindowMaximumWidth = 1100;
constexpr int mainWindowHeight = 520;
constexpr QSize mainWindowMinimumSize(720, 400);

// The other windows: the size they open at and, for those that resize, the smallest.
constexpr QSize onboardingSize(580, 640);
constexpr QSize onboardingMinimumSize(560, 520);
constexpr QSize fullDiskAccessSize(520, 720);
constexpr QSize fullDiskAccessMinimumSize(480, 400);
constexpr QSize launchAtLoginPromptSize(440, 300); // the height follows the text at this width
constexpr QSize preferencesSize(480, 500);
constexpr QSize privacyNoticeSize(520, 560);

// A view's callback that runs `step` on the delegate in a later turn of the event loop (once the
// view's own handler has returned), and not at all once the delegate is gone.
std::function<void()> queuedOn(AppDelegate* delegate, std::function<void(AppDelegate&)> step)
{
    QPointer<AppDelegate> self(delegate);
    return [self, step = std::move(step)] {
        if (!self)
            return;
        QMetaObject::invokeMethod(self, [self, step] {
            if (self)
                step(*self);
        }, Qt::QueuedConnection);
    };
}

// The room that the screen the windows open on leaves for a window; invalid without a screen.
QSize availableScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

// The size of a frame saved as "x y width height": four whole numbers, a size of at least
// `minimum` that fits `room` (when valid); nothing otherwise.
std::optional<QSize> savedWindowSize(const QString& frame, QSize minimum, QSize room)
{
    const QStringList parts = frame.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QSize size(numbers[2], numbers[3]);
    if (size.width() < minimum.width() || size.height() < minimum.height())
        return std::nullopt;
    if (room.isValid() && (size.width() > room.width() || size.height() > room.height()))
        return std::nullopt;
    return size;
}

} // namespace

AppDelegate::AppDelegate() : AppDelegate(Options {}) {}

AppDelegate::AppDelegate(Options options)
    : m_clock(options.clock ? *options.clock : Clock::system()),
      m_defaults(options.defaults ? *options.defaults : UserDefaults::standard()),
      m_terminate(options.terminate ? std::move(options.terminate) : [] { QCoreApplication::exit(0); }),
      m_printError(options.printError ? std::move(options.printError)
                                      : [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); }),
      m_createTrayIcon(options.createTrayIcon)
{
    m_listener = new NotificationListener(this);
    m_updater = options.updater ? std::move(options.updater) : std::make_unique<DesktopUpdater>();
    m_updater->start();
    currentDelegate() = this;
    // The windows' requests go to the program's delegate, the one current() names.
    connect(&ShellRequests::shared(), &ShellRequests::privacyNoticeRequested, this, [this] {
        if (current() == this)
            showPrivacyNotice();
    });
    connect(&ShellRequests::shared(), &ShellRequests::welcomeGuideRequested, this, [this] {
        if (current() == this)
            showOnboarding(false, 0);
    });
}

AppDelegate::~AppDelegate()
{
    if (currentDelegate() == this)
        currentDelegate() = nullptr;
    for (QPointer<QWidget>* w : { &m_mainWindow, &m_preferencesWindow, &m_launchPromptWindow, &m_privacyNoticeWindow,
             &m_onboardingWindow, &m_permissionWindow })
        delete w->data();
}

AppDelegate* AppDelegate::current() { return currentDelegate(); }

// ---- launch

void AppDelegate::applicationDidFinishLaunching()
{
    // A tray program: no window decides when it ends.
    QApplication::setQuitOnLastWindowClosed(false);
    reportFileProblems();
    settings::write(m_defaults, settings::quitAlwaysKeepsWindows, false);
    applyAppearance(PreferencesStore::shared().appearanceMode());
    m_menuBarController = new MenuBarController(*m_listener, m_defaults, m_createTrayIcon, this);
    buildMainWindow();
    continueLaunch();
    // The first-run onboarding shows the messages over itself when it opens; otherwise they come
    // up in a later turn, over whatever window the launch opened first.
    if (PreferencesStore::shared().hasAcceptedEULA())
        QMetaObject::invokeMethod(this, [this] { showFileProblemMessages(nullptr); }, Qt::QueuedConnection);
}

void AppDelegate::reportFileProblems()
{
    m_fileProblems = FileProblems(m_defaults, CofraStore::shared());
    m_fileProblems.log(DiagnosticsStore::shared(), m_printError);
    // A save may fail on any thread at any time; it is told here, on the main thread.
    QPointer<AppDelegate> self(this);
    m_settingsSaveWatcher = std::make_shared<UserDefaults::SaveFailureWatcher>([self](const UserDefaults::SaveFailure& failure) {
        QMetaObject::invokeMethod(qApp, [self, failure] {
            if (self)
                self->reportSettingsSaveFailure(failure);
        }, Qt::QueuedConnection);
    });
    m_defaults.watchSaveFailure(m_settingsSaveWatcher);
}

void AppDelegate::reportSettingsSaveFailure(const UserDefaults::SaveFailure& failure)
{
    const FileProblems problem = FileProblems::settingsNotSaved(failure);
    problem.log(DiagnosticsStore::shared(), m_printError);
    // With the launch's messages when they are still to come, on its own after them.
    if (m_fileProblemMessagesShown)
        problem.showMessages(nullptr);
    else
        m_fileProblems.append(problem);
}

void AppDelegate::showFileProblemMessages(QWidget* parent)
{
    // Once: the problems are dropped as their messages go up.
    m_fileProblemMessagesShown = true;
    std::exchange(m_fileProblems, FileProblems()).showMessages(parent);
}

void AppDelegate::buildMainWindow()
{
    auto* view = new ContentView(m_listener);
    const int width = std::min(std::max(view->sizeHint().width() + mainWindowWidthMargin, mainWindowMinimumSize.width()),
        mainWindowMaximumWidth);
    view->setWindowTitle(QStringLiteral("Brindlecast"));
    view->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint);
    view->setMinimumSize(mainWindowMinimumSize);
    QSize size(width, mainWindowHeight);
    // A size saved earlier wins over the built one when it can be right on the screen the window
    // opens on; anything else (a frame from a larger screen, a damaged setting) is set aside.
    const QSize room = availableScreenSize();
    if (auto saved = m_defaults.string(settings::mainWindowFrame.name)) {
        if (const auto restored = savedWindowSize(*saved, mainWindowMinimumSize, room)) {
            size = *restored;
        } else {
            DiagnosticsStore::shared().log(
                QStringLiteral("Saved archive window frame \"%1\" ignored: not a size that fits the screen")
                    .arg(saved->left(64)),
                DiagnosticEntry::Level::warning, DiagnosticEntry::Category::system);
        }
    }
    // Never larger than the screen, never smaller than the minimum.
    if (room.isValid())
        size = size.boundedTo(room);
    view->resize(size.expandedTo(mainWindowMinimumSize));
    centre(view);
    view->installEventFilter(this);
    m_mainWindow = view;
}

void AppDelegate::continueLaunch()
{
    if (!PreferencesStore::shared().hasAcceptedEULA()) {
        m_clock.singleShot(onboardingDelayMs, this, [this] {
            showOnboarding(true, 0);
            showFileProblemMessages(m_onboardingWindow);
        });
        return;
    }
    applyRetentionAtLaunch();
    m_listener->start();
    runPermissionFlow();
}

// ---- onboarding

void AppDelegate::showOnboarding(bool isModal, qint64 startAtStep)
{
    // The first-run onboarding stays: closing it would end the program before the agreement is
    // accepted, or leave the launch unfinished after it. It comes forward instead.
    if (!isModal && m_onboardingWindow && m_onboardingIsFirstRun && m_onboardingWindow->isVisible()) {
        present(m_onboardingWindow);
        return;
    }
    if (m_onboardingWindow) {
        QWidget* old = m_onboardingWindow;
        old->close();
        m_onboardingWindow = nullptr;
        old->removeEventFilter(this);
        old->deleteLater();
    }
    m_onboardingIsFirstRun = isModal;
    QPointer<AppDelegate> self(this);
    auto* view = new OnboardingView(isModal, startAtStep, [self, isModal] {
        if (self)
            self->finishOnboarding(isModal);
    }, m_clock);
    frame(view, L10n::text(QStringLiteral("onboarding.window.title")), onboardingSize, !isModal, true, false,
        onboardingMinimumSize);
    if (isModal)
        view->installEventFilter(this);
    m_onboardingWindow = view;
    present(view);
}

void AppDelegate::finishOnboarding(bool isModal)
{
    if (isModal) {
        PreferencesStore& prefs = PreferencesStore::shared();
        prefs.setHasAcceptedEULA(true);
        prefs.setHasSeenOnboarding(true);
        prefs.setHasSeenPrivacyNotice(true);
    }
    if (QWidget* w = m_onboardingWindow) {
        // Unwatched first, so this close does not end the program.
        w->removeEventFilter(this);
        w->close();
        w->deleteLater();
    }
    m_onboardingWindow = nullptr;
    m_onboardingIsFirstRun = false;
    if (isModal) {
        applyRetentionAtLaunch();
        m_listener->start();
        runPermissionFlow();
    }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w == m_onboardingWindow)
            windowWillClose(w);
        if (w && w == m_mainWindow) {
            const QRect g = w->geometry();
            settings::write(m_defaults, settings::mainWindowFrame,
                QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::windowWillClose(QWidget* window)
{
    if (window != m_onboardingWindow)
        return;
    if (!PreferencesStore::shared().hasAcceptedEULA()) {
        m_terminate();
        return;
    }
    // Window managers may offer a close button although the window asks for none. Closed after
    // the agreement, the first run ends as its last button ends it: retention, capture, the
    // permission flow. Once the close has gone through, not from inside it.
    QPointer<QWidget> closing(window);
    QMetaObject::invokeMethod(this, [this, closing] {
        if (closing && closing == m_onboardingWindow && m_onboardingIsFirstRun)
            finishOnboarding(true);
    }, Qt::QueuedConnection);
}

// ---- permission flow

void AppDelegate::runPermissionFlow()
{
    Accessibility& ax = Accessibility::shared();
    if (!ax.isProcessTrusted()) {
        ax.requestTrust();
        showOnboarding(false, 1);
        return;
    }
    if (m_listener->isStarted() && ax.isProcessTrusted() && !m_listener->hasAXObserver())
        m_listener->startAXObserver();
    if (m_launchAtLoginPromptDismissedThisSession)
        return;
    maybeShowLaunchAtLoginPrompt();
    if (paths::systemDatabaseReadable())
        return;
    if (settings::read(m_defaults, settings::fdaSkipped))
        return;
    if (m_fdaPromptDismissedThisSession)
        return;
    if (m_permissionWindow)
        return;
    m_clock.singleShot(fullDiskAccessDelayMs, this, [this] {
        if (!m_fdaPromptDismissedThisSession && !m_permissionWindow)
            showFullDiskAccessWindow();
    });
}

void AppDelegate::showFullDiskAccessWindow()
{
    closeWindow(WindowField::permission);
    auto* view = new FullDiskAccessView(
        queuedOn(this, [](AppDelegate& d) {
            d.closeWindow(WindowField::permission);
            d.runPermissionFlow();
        }),
        queuedOn(this, [](AppDelegate& d) {
            settings::write(d.m_defaults, settings::fdaSkipped, true);
            d.m_fdaPromptDismissedThisSession = true;
            d.closeWindow(WindowField::permission);
            d.maybeShowLaunchAtLoginPrompt();
        }),
        m_clock);
    frame(view, L10n::text(QStringLiteral("window.title.fda")), fullDiskAccessSize, true, true, false,
        fullDiskAccessMinimumSize);
    m_permissionWindow = view;
    present(view);
}

void AppDelegate::maybeShowLaunchAtLoginPrompt()
{
    LaunchAgentManager& agent = LaunchAgentManager::shared();
    if (agent.isEnabled())
        return;
    if (PreferencesStore::shared().launchLoginPromptSuppressed())
        return;
    if (m_launchPromptWindow)
        return;
    m_clock.singleShot(launchAtLoginPromptDelayMs, this, [this] { showLaunchAtLoginPrompt(); });
}

void AppDelegate::showLaunchAtLoginPrompt()
{
    QPointer<AppDelegate> self(this);
    auto* view = new LaunchAtLoginPromptView(
        [self] {
            if (!self)
                return;
            LaunchAgentManager::shared().registerItem();
            self->closeWindow(WindowField::launchPrompt);
        },
        [self] {
            if (!self)
                return;
            self->m_launchAtLoginPromptDismissedThisSession = true;
            self->closeWindow(WindowField::launchPrompt);
        },
        [self] {
            if (!self)
                return;
            PreferencesStore::shared().setLaunchLoginPromptSuppressed(true);
            self->closeWindow(WindowField::launchPrompt);
        });
    frame(view, QStringLiteral("Brindlecast"), launchAtLoginPromptSize, true, false, false);
    // Height from the content at the fixed width, so long texts wrap instead of widening it.
    const int height = view->hasHeightForWidth() ? view->heightForWidth(launchAtLoginPromptSize.width())
                                               : view->sizeHint().height();
    view->setFixedSize(launchAtLoginPromptSize.width(), height);
    centre(view);
    // The field takes the new prompt; one held before is not closed.
    m_launchPromptWindow = view;
    present(view);
}

// ---- other windows

void AppDelegate::showMainWindow()
{
    present(m_mainWindow);
    if (m_menuBarController)
        m_menuBarController->markSeen();
}

void AppDelegate::showPreferences()
{
    if (!m_preferencesWindow) {
        auto* view = new PreferencesView(PreferencesStore::shared(), *m_listener);
        frame(view, L10n::text(QStringLiteral("prefs.window.title")), preferencesSize, true, false, false);
        m_preferencesWindow = view;
    }
    present(m_preferencesWindow);
}

void AppDelegate::showPrivacyNotice()
{
    closeWindow(WindowField::privacyNotice);
    QPointer<AppDelegate> self(this);
    auto* view = new PrivacyNoticeView(false, [self] {
        if (self)
            self->closeWindow(WindowField::privacyNotice);
    });
    frame(view, L10n::text(QStringLiteral("window.title.privacy")), privacyNoticeSize, true, false, false);
    m_privacyNoticeWindow = view;
    present(view);
}

void AppDelegate::activateFromAnotherInstance()
{
    bool any = false;
    for (QWidget* w : { m_preferencesWindow.data(), m_privacyNoticeWindow.data(), m_launchPromptWindow.data(),
             m_permissionWindow.data(), m_mainWindow.data(), m_onboardingWindow.data() })
        if (w && w->isVisible()) {
            ui::bringToFront(w);
            any = true;
        }
    // A tray program with no window open shows its archive.
    if (!any && PreferencesStore::shared().hasAcceptedEULA())
        showMainWindow();
}

void AppDelegate::closeWindow(WindowField f)
{
    QPointer<QWidget>& slot = field(f);
    if (QWidget* w = slot) {
        slot = nullptr;
        w->close();
        if (f != WindowField::main && f != WindowField::preferences)
            w->deleteLater();
    }
}

QWidget* AppDelegate::window(WindowField f) const { return const_cast<AppDelegate*>(this)->field(f); }

QPointer<QWidget>& AppDelegate::field(WindowField f)
{
    switch (f) {
    case WindowField::main:
        return m_mainWindow;
    case WindowField::preferences:
        return m_preferencesWindow;
    case WindowField::launchPrompt:
        return m_launchPromptWindow;
    case WindowField::privacyNotice:
        return m_privacyNoticeWindow;
    case WindowField::onboarding:
        return m_onboardingWindow;
    case WindowField::permission:
        break;
    }
    return m_permissionWindow;
}

// ---- retention

void AppDelegate::applyRetentionAtLaunch()
{
    PreferencesStore& prefs = PreferencesStore::shared();
    CofraStore& store = CofraStore::shared();
    // A period stored as anything but a whole number deletes nothing; the user learns which.
    for (const QString& key : prefs.ignoredKeys())
        DiagnosticsStore::shared().log(
            QStringLiteral("Setting %1 holds no whole number and is ignored: nothing is deleted by it").arg(key),
            DiagnosticEntry::Level::warning, DiagnosticEntry::Category::system);
    const qint64 days = prefs.retentionDays();
    if (days >= 1) {
        const int deleted = store.deleteOlderThan(days);
        DiagnosticsStore::shared().log(
            QStringLiteral("Retention purge: %1d period, %2 notifications deleted").arg(days).arg(deleted),
            DiagnosticEntry::Level::info, DiagnosticEntry::Category::system);
    } else {
        DiagnosticsStore::shared().log(QStringLiteral("Retention period is 0 (keep forever): nothing deleted"),
            DiagnosticEntry::Level::info, DiagnosticEntry::Category::system);
    }
    const qint64 hours = prefs.otpRetentionHours();
    if (hours >= 1)
        store.deleteOneTimeCodes(hours);
}

// ---- appearance

void AppDelegate::applyAppearance(const QString& mode) { Appearance::apply(mode); }

// ---- window helpers

void AppDelegate::frame(QWidget* w, const QString& title, QSize size, bool closable, bool resizable,
    bool miniaturizable, QSize minimum)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closable)
        flags |= Qt::WindowCloseButtonHint;
    if (miniaturizable)
        flags |= Qt::WindowMinimizeButtonHint;
    if (resizable)
        flags |= Qt::WindowMaximizeButtonHint;
    w->setWindowFlags(flags);
    w->setWindowTitle(title);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!minimum.isEmpty())
        w->setMinimumSize(minimum);
    w->resize(size);
    if (!resizable)
        w->setFixedSize(size);
    centre(w);
}

void AppDelegate::centre(QWidget* w)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    w->move(avail.center() - QPoint(w->width() / 2, w->height() / 2));
}

void AppDelegate::present(QWidget* w) { ui::bringToFront(w); }

} // namespace bc
