#pragma once
// The General tab: the appearance, launch at login, the entry to the excluded apps and a short
// explanation of how notifications are captured.

#include "preferences/PreferencesForm.h"

namespace bc {

class NoteLabel;
class PreferencesView;

namespace ui {
class Button;
class SegmentedControl;
class Switch;
}

class GeneralTab : public PreferencesForm {
    Q_OBJECT
public:
    explicit GeneralTab(PreferencesView& view, QWidget* parent = nullptr);

    // The appearance values in segment order.
    static const QStringList& appearanceValues();

    ui::SegmentedControl* appearancePicker() const { return m_appearance; }
    ui::Switch* launchAtLoginSwitch() const { return m_launch; }
    NoteLabel* launchAtLoginWarning() const { return m_warning; }
    ui::Button* manageButton() const { return m_manage; }
    NoteLabel* excludedCount() const { return m_count; }

    // Reads the login item's status again and shows it on the switch and the warning.
    void refreshLaunchAtLogin();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showAppearance(const QString& mode);
    void showExcludedCount();

    PreferencesView& m_view;
    ui::SegmentedControl* m_appearance = nullptr;
    ui::Switch* m_launch = nullptr;
    NoteLabel* m_warning = nullptr;
    ui::Button* m_manage = nullptr;
    NoteLabel* m_count = nullptr;
};

} // namespace bc
