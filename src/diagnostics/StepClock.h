#pragma once
// The steps of a window's slow animations (the diagnostics header's pulse, the countdown ring):
// one coarse timer that fires every 100 ms while an animation asks for steps and the window is
// on screen. Every animation of the window then moves in the same wake-ups of the program, ten a
// second at most, and none moves while the window is hidden, minimised or, where the desktop
// says so, covered. What an idle window costs is mostly these wake-ups, not the little each
// step paints.

#include <QBasicTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QWindow;

namespace bc {

class StepClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepMs = 100;

    // Follows the window of `widget` (its top-level widget) from the time it shows.
    explicit StepClock(QWidget* widget);

    // Calls `step` at every step until stop(user) or until `user` is destroyed.
    void start(QObject* user, std::function<void()> step);
    void stop(QObject* user);
    // Whether `user` asked for steps.
    bool isStarted(const QObject* user) const { return m_users.contains(user); }
    // Whether steps are delivered now: someone asked and the window is on screen.
    bool isTicking() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    // Watches the window and its platform window as they are now.
    void followWindow();
    bool windowOnScreen() const;
    void startOrStopTimer();

    QWidget* m_widget;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    QHash<const QObject*, std::function<void()>> m_users;
    QBasicTimer m_timer;
};

} // namespace bc
