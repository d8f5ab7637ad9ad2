#pragma once
// The Permissions tab: whether Accessibility and Full Disk Access are in place, each with a
// button that tests it again and one that opens the matching settings. The program cannot grant
// either; it only reports and links. Row titles and captions are English in every language.
//
// Trust alone does not make live capture work: when the capture engine found no
// notification-centre process to observe, the Accessibility row says so instead of "Enabled".

#include "platform/SystemSettings.h"
#include "preferences/PreferencesForm.h"

#include <QList>

namespace bc {

class PreferencesView;

namespace ui {
class Box;
class Button;
class Label;
class SymbolView;
}

class PermissionsTab : public PreferencesForm {
    Q_OBJECT
public:
    enum class Permission { accessibility, fullDiskAccess };

    explicit PermissionsTab(PreferencesView& view, QWidget* parent = nullptr);

    // The footer under the rows (a localisation key equal to its English text).
    static QString footerText();

    ui::Button* recheckButton(Permission p) const;
    ui::Button* settingsButton(Permission p) const;
    ui::Label* badge(Permission p) const;
    ui::SymbolView* statusSymbol(Permission p) const;
    // The line under the Accessibility caption that says no notification-centre source was found;
    // hidden otherwise.
    ui::Label* sourceNote() const { return m_sourceNote; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        ui::SymbolView* symbol = nullptr;
        ui::Box* capsule = nullptr;
        ui::Label* badge = nullptr;
        ui::Button* recheck = nullptr;
        ui::Button* settings = nullptr;
    };
    Row addPermissionRow(const QString& title, const QString& caption, SystemSettings::Pane pane,
        ui::Label* note = nullptr);
    void showStatus();
    // Opens the settings; says so when this desktop has no settings program to start.
    void openSettings(SystemSettings::Pane pane);

    PreferencesView& m_view;
    QList<Row> m_rows;
    ui::Label* m_sourceNote = nullptr;
};

} // namespace bc
