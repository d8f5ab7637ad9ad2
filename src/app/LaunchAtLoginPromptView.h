#pragma once
// The prompt that offers to start the program at login: enable, not now, or don't ask again.

#include <QWidget>
#include <functional>

namespace bc {

namespace ui {
class Button;
}

class LaunchAtLoginPromptView : public QWidget {
    Q_OBJECT
public:
    LaunchAtLoginPromptView(std::function<void()> onEnable, std::function<void()> onNotNow,
        std::function<void()> onSuppressed, QWidget* parent = nullptr);

    ui::Button* enableButton() const { return m_enable; }
    ui::Button* notNowButton() const { return m_notNow; }
    ui::Button* dontAskButton() const { return m_dontAsk; }

private:
    std::function<void()> m_onEnable;
    std::function<void()> m_onNotNow;
    std::function<void()> m_onSuppressed;
    ui::Button* m_enable = nullptr;
    ui::Button* m_notNow = nullptr;
    ui::Button* m_dontAsk = nullptr;
};

} // namespace bc
