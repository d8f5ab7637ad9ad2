#pragma once
// Help page: how an iPhone's notifications reach the archive, with an animated walkthrough of
// the phone's settings path: one step after the other is highlighted every 1.8 s while the page
// is on screen, with buttons to go back, pause or play, and go forward, and a step counter.
// The walkthrough's timer belongs to the page: it stops when the page leaves the screen and
// nothing of it outlives the page.

#include "help/HelpPage.h"

#include <QList>
#include <optional>

namespace bc {

class Clock;
class HelpText;
class WalkthroughStepRow;
namespace ui {
class Button;
}

class IPhoneCoverageSection : public HelpPage {
    Q_OBJECT
public:
    struct Step {
        QString icon;
        ui::Tint color;
        QString screen; // the mock screen's name, English in every language
        QString label;  // the caption, in the user's language
    };
    static constexpr int intervalMs = 1800;

    explicit IPhoneCoverageSection(Clock& clock, QWidget* parent = nullptr);
    ~IPhoneCoverageSection() override;

    qint64 animStep() const { return m_animStep; }
    // Whether the walkthrough plays (a timer is scheduled).
    bool isRunning() const { return m_animTimer.has_value(); }

    void startTimer();
    void stopTimer();
    // One tick: the next step, or the first after the last.
    void advance();
    void previous();
    void next();
    void togglePlay();

    ui::Button* backButton() const { return m_back; }
    ui::Button* playButton() const { return m_play; }
    ui::Button* forwardButton() const { return m_forward; }
    HelpText* counter() const { return m_counter; }
    QList<WalkthroughStepRow*> stepRows() const { return m_rows; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QWidget* buildCard();
    QLayout* buildControls();
    void schedule();
    void cancelTimer();
    void refresh();

    Clock& m_clock;
    qint64 m_animStep = 0;
    std::optional<quint64> m_animTimer;
    QList<Step> m_steps;
    QList<WalkthroughStepRow*> m_rows;
    ui::Button* m_back = nullptr;
    ui::Button* m_play = nullptr;
    ui::Button* m_forward = nullptr;
    HelpText* m_counter = nullptr;
};

} // namespace bc
