#pragma once
// The Privacy tab: privacy mode (content hidden everywhere), the automatic deletion of one-time
// codes, and the privacy notice and welcome guide.

#include "preferences/PreferencesForm.h"

class QComboBox;

namespace bc {

class NoteLabel;
class PreferencesView;

namespace ui {
class Button;
class Switch;
}

class PrivacyTab : public PreferencesForm {
    Q_OBJECT
public:
    explicit PrivacyTab(PreferencesView& view, QWidget* parent = nullptr);

    // The one-time-code choices in menu order: label key and hours (0 = off).
    static const Choices& otpChoices();
    // The note's text for a stored value of 1 hour or more: empty for a value not offered.
    static QString otpNote(qint64 hours);

    ui::Switch* privacyModeSwitch() const { return m_privacyMode; }
    NoteLabel* privacyModeNote() const { return m_activeNote; }
    QComboBox* otpPicker() const { return m_otp; }
    NoteLabel* otpNoteLabel() const { return m_otpNote; }
    ui::Button* privacyNoticeButton() const { return m_notice; }
    ui::Button* welcomeGuideButton() const { return m_welcome; }

private:
    void showPrivacyMode(bool on);
    void showOtp(qint64 hours);

    ui::Switch* m_privacyMode = nullptr;
    NoteLabel* m_activeNote = nullptr;
    QComboBox* m_otp = nullptr;
    NoteLabel* m_otpNote = nullptr;
    ui::Button* m_notice = nullptr;
    ui::Button* m_welcome = nullptr;
};

} // namespace bc
