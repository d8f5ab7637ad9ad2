#pragma once
// The export sheet the archive window opens over itself: it takes the notifications to export
// (the window's whole loaded page, in its order) and reports through onDismiss when the user is
// done; the presenter closes it then. Choosing the format is here; writing the files comes with
// the export manager.

#include "store/CapturedNotification.h"

#include <QDialog>
#include <QList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace bc {

class ExportOptionsSheet : public QDialog {
    Q_OBJECT
public:
    ExportOptionsSheet(QList<CapturedNotification> notifications, std::function<void()> onDismiss, QWidget* parent = nullptr);

    const QList<CapturedNotification>& notifications() const { return m_notifications; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* exportButton() const { return m_export; }
    QToolButton* closeButton() const { return m_close; }
    QCheckBox* includeHiddenBox() const { return m_includeHidden; }
    // "csv", "txt" or "pdf".
    QString selectedFormat() const;

public slots:
    // Escape and the close buttons report to the presenter instead of closing the sheet.
    void reject() override;

private:
    QList<CapturedNotification> m_notifications;
    std::function<void()> m_onDismiss;
    QButtonGroup* m_formats = nullptr;
    QCheckBox* m_includeHidden = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_export = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace bc
