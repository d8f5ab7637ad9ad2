#pragma once
// Help page: privacy: the privacy-notice box, hidden content, exports, one-time codes and how
// to protect the archive.

#include "help/HelpPage.h"

namespace bc {

namespace ui {
class Button;
}

class PrivacySection : public HelpPage {
    Q_OBJECT
public:
    explicit PrivacySection(QWidget* parent = nullptr);

    // The privacy-notice box's button.
    ui::Button* reviewNoticeButton() const { return m_reviewNotice; }

private:
    ui::Button* m_reviewNotice = nullptr;
};

} // namespace bc
