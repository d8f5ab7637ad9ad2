/*
 * Declares a widget that takes an enabled callback, a skip callback and a Clock, and exposes its
 * poll count, auto-close flag, path and three buttons through getters. Its visibility handlers are
 * overridden, and its private steps cover building the content, checking readability, reporting
 * access and scheduling ticks.
 */
#pragma once
// Explains read access to the system notification database, leads the user to the settings and
// notices the grant by itself: a check every second for the first 15 seconds, and a button.

#include <QWidget>
#include <functional>

class QLayout;

namespace bc {

class Clock;
namespace ui {
class Button;
class Box;
}

class FullDiskAccessView : public QWidget {
    Q_OBJECT
public:
    // Upper bound for pollCount(). It is public, so callers can compare the count against it.
    static constexpr int maxPolls = 15;

    FullDiskAccessView(std::function<void()> onEnabled, std::function<void()> onSkip, Clock& clock,
        QWidget* parent = nullptr);
    ~FullDiskAccessView() override;

    bool showNotActiveWarning() const { return m_showNotActiveWarning; }
    int pollCount() const { return m_pollCount; }
    bool didAutoClose() const { return m_didAutoClose; }
    QString fdaPath() const { return m_fdaPath; }

    ui::Button* checkButton() const { return m_check; }
    ui::Button* skipButton() const { return m_skip; }
    ui::Button* openSettingsButton() const { return m_openSettings; }
    QWidget* warningBox() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QWidget* buildContent();
    QWidget* buildHowTo();
    QWidget* buildNotDetectedWarning();
    QLayout* buildButtonBar();
    void connectButtons();
    bool isReadable() const;
    void reportAccess();
    void tick();
    void scheduleTick();
    void setWarning(bool shown);

    std::function<void()> m_onEnabled;
    std::function<void()> m_onSkip;
    // Held by reference, so the Clock must outlive this view.
    Clock& m_clock;
    bool m_showNotActiveWarning = false;
    int m_pollCount = 0;
    bool m_didAutoClose = false;
    QString m_fdaPath;
    bool m_appeared = false;
    // Starts at 0, before any tick has been scheduled.
    quint64 m_timer = 0;

    ui::Button* m_check = nullptr;
    ui::Button* m_skip = nullptr;
    ui::Button* m_openSettings = nullptr;
    ui::Box* m_warning = nullptr;
};

} // namespace bc
