#pragma once
// The first-run and re-run onboarding: welcome, agreement (first run only), Accessibility and
// privacy summary, with progress dots, back and main buttons, the agreement gate and a 1 s check
// of the Accessibility permission while its page is shown.

#include <QWidget>
#include <functional>

class QCheckBox;
class QScrollBar;
class QTextEdit;
class QVBoxLayout;

namespace bc {

class Clock;
namespace ui {
class Box;
class Button;
class Label;
class SymbolView;
}
class ProgressDots;

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(bool isModal, qint64 startAtStep, std::function<void()> onComplete, Clock& clock,
        QWidget* parent = nullptr);
    ~OnboardingView() override;

    bool isModal() const { return m_isModal; }
    qint64 currentStep() const { return m_currentStep; }
    qint64 lastStep() const { return m_isModal ? 3 : 2; }
    // The page shown: 0 welcome, 1 agreement, 2 Accessibility, 3 privacy summary.
    qint64 currentPage() const;
    bool eulaScrolledToBottom() const { return m_eulaScrolledToBottom; }
    bool axGranted() const { return m_axGranted; }

    ui::Button* mainButton() const { return m_main; }
    ui::Button* backButton() const { return m_back; }
    QWidget* page() const { return m_page; }
    // Agreement page parts (null on the other pages).
    QCheckBox* agreementCheckbox() const { return m_agreeBox; }
    QScrollBar* agreementScrollBar() const;
    ui::Label* scrollHint() const { return m_scrollHint; }

    // One tick of the Accessibility check (runs every second while the view is shown).
    void pollAccessibility();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void applyStartStep();
    void setStep(qint64 step);
    void goNext() { setStep(m_currentStep + 1); }
    void goBack() { setStep(m_currentStep - 1); }
    void acceptAgreement();
    void mainClicked();

    void rebuildPage();
    void updateButtons();
    QWidget* agreementPage();
    QWidget* accessibilityPage();
    void updateAccessibilityPage();
    void updateAgreementPage();
    void checkEulaBottom();
    void scheduleAxTick();

    const bool m_isModal;
    const qint64 m_startAtStep;
    std::function<void()> m_onComplete;
    Clock& m_clock;
    qint64 m_currentStep = 0;
    bool m_eulaScrolledToBottom = false;
    bool m_eulaAgreed = false;
    bool m_axGranted = false;
    bool m_appeared = false;
    quint64 m_axTimer = 0;

    ProgressDots* m_dots = nullptr;
    QVBoxLayout* m_pageHost = nullptr;
    QWidget* m_page = nullptr;
    ui::Button* m_back = nullptr;
    ui::Button* m_main = nullptr;

    // Agreement page
    QTextEdit* m_eulaText = nullptr;
    QCheckBox* m_agreeBox = nullptr;
    ui::Label* m_agreeLabel = nullptr;
    ui::Label* m_scrollHint = nullptr;

    // Accessibility page
    ui::Box* m_axStatus = nullptr;
    ui::SymbolView* m_axStatusIcon = nullptr;
    ui::Label* m_axStatusText = nullptr;
    QWidget* m_axOpenBlock = nullptr;
    QWidget* m_axWarning = nullptr;
};

// The row of capsules at the top: one per step, the current one wide.
class ProgressDots : public QWidget {
    Q_OBJECT
public:
    ProgressDots(int count, QWidget* parent = nullptr);
    void setCurrent(int step, bool animated);
    int current() const { return m_current; }
    QSize sizeHint() const override { return { m_count * 14 + 16, 6 }; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_count;
    int m_current = 0;
    qreal m_shown = 0; // animated position of the current step
};

} // namespace bc
