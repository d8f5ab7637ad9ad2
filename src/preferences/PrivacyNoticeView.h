#pragma once
// The privacy notice: how the program treats the user's data, in five short blocks under a
// header, with one button that runs onContinue (the window's owner closes it then). Only the
// blocks scroll; the header, the review note and the button stay in place.

#include <QWidget>
#include <functional>

namespace bc {

namespace ui {
class Button;
}

class PrivacyNoticeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;

    // isModal only changes the button's label ("I Understand" instead of "Close").
    PrivacyNoticeView(bool isModal, std::function<void()> onContinue, QWidget* parent = nullptr);
    ui::Button* continueButton() const { return m_button; }
    // The scrolling part, for tests.
    QWidget* blocksArea() const { return m_blocks; }

private:
    std::function<void()> m_onContinue;
    ui::Button* m_button = nullptr;
    QWidget* m_blocks = nullptr;
};

// The action of every "privacy notice" button (preferences, help): asks the running program's
// shell to open the notice (ShellRequests); does nothing when there is none.
void reviewPrivacyNotice();

} // namespace bc
