/*
 * Keeps a table of users, each with a step callback, and one timer that runs only while the table
 * is non-empty and the widget's window is visible, not minimised and exposed. An event filter on
 * the widget, its top-level window and that window's platform window checks this again on show,
 * hide, expose and window-state changes. start() and stop() check it again as well.
 */
#include "diagnostics/StepClock.h"

#include <QEvent>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

namespace bc {

StepClock::StepClock(QWidget* widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
}

void StepClock::start(QObject* user, std::function<void()> step)
{
    // The destroyed connection is made once per user, so a repeated start() replaces the callback
    // without adding a second connection.
    if (!m_users.contains(user))
        connect(user, &QObject::destroyed, this, [this, user] { stop(user); });
    m_users.insert(user, std::move(step));
    startOrStopTimer();
}

void StepClock::stop(QObject* user)
{
    if (m_users.remove(user) > 0)
        disconnect(user, &QObject::destroyed, this, nullptr);
    startOrStopTimer();
}

void StepClock::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_timer.timerId()) {
        QObject::timerEvent(e);
        return;
    }
    // A step may stop its own user or another one.
    const QList<const QObject*> users = m_users.keys();
    for (const QObject* user : users) {
        const auto it = m_users.constFind(user);
        if (it != m_users.constEnd()) {
            const std::function<void()> step = it.value();
            step();
        }
    }
}

bool StepClock::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Show:
        // The window and its platform window exist from the first show on; the platform window
        // is made anew when the window is.
        if (watched == m_widget)
            followWindow();
        startOrStopTimer();
        break;
    case QEvent::Hide:
    case QEvent::Expose:
    case QEvent::WindowStateChange:
        // Seen before the window handles the event; the state it announces is already set.
        startOrStopTimer();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

void StepClock::followWindow()
{
    QWidget* window = m_widget->window();
    if (window != m_window) {
        // The constructor already filters the widget itself, so when the widget is its own window
        // it is neither removed here nor installed twice.
        if (m_window && m_window != m_widget)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window != m_widget)
            window->installEventFilter(this);
    }
    QWindow* handle = window->windowHandle();
    if (handle != m_handle) {
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

bool StepClock::windowOnScreen() const
{
    if (!m_widget->isVisible() || !m_window || m_window->isMinimized())
        return false;
    // Being visible and not minimised is not enough: a window that has no platform window yet, or
    // whose platform window is not exposed, counts as off screen.
    return m_handle && m_handle->isExposed();
}

void StepClock::startOrStopTimer()
{
    const bool tick = !m_users.isEmpty() && windowOnScreen();
    if (tick == m_timer.isActive())
        return;
    if (tick)
        m_timer.start(kStepMs, Qt::CoarseTimer, this);
    else
        m_timer.stop();
}

} // namespace bc
