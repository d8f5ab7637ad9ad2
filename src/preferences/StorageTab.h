#pragma once
// The Storage tab: how long notifications stay in the archive, where the archive lives and how
// large it is, and the database backup.

#include "preferences/PreferencesForm.h"
#include "ui/Ui.h"

class QComboBox;

namespace bc {

class NoteLabel;
class PreferencesView;

namespace ui {
class ElidedLabel;
}

class StorageTab : public PreferencesForm {
    Q_OBJECT
public:
    explicit StorageTab(PreferencesView& view, QWidget* parent = nullptr);

    // The retention choices in menu order: label key and days (0 = for ever).
    static const Choices& retentionChoices();
    // The note under the picker for a stored value: symbol, localised text and tint.
    struct Note {
        QString symbol;
        QString text;
        ui::Tint tint;
    };
    static Note retentionNote(qint64 days);

    QComboBox* retentionPicker() const { return m_retention; }
    NoteLabel* retentionNoteLabel() const { return m_note; }
    ui::ElidedLabel* pathLabel() const { return m_path; }
    ui::Button* backupButton() const { return m_backup; }

private:
    void showRetention(qint64 days);

    QComboBox* m_retention = nullptr;
    NoteLabel* m_note = nullptr;
    ui::ElidedLabel* m_path = nullptr;
    ui::Label* m_size = nullptr;
    ui::Button* m_backup = nullptr;
};

} // namespace bc
