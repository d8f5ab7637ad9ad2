#pragma once
// The privacy notice: what the archive holds and where it stays, with one button.

#include <QWidget>
#include <functional>

namespace bc {

namespace ui {
class Button;
}

class PrivacyNoticeView : public QWidget {
    Q_OBJECT
public:
    PrivacyNoticeView(bool isModal, std::function<void()> onContinue, QWidget* parent = nullptr);
    ui::Button* continueButton() const { return m_button; }

private:
    std::function<void()> m_onContinue;
    ui::Button* m_button = nullptr;
};

// The action of every "privacy notice" button (preferences, help): asks the running program's
// delegate to open the notice; does nothing when there is none.
void reviewPrivacyNotice();

} // namespace bc
