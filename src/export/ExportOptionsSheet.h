#pragma once
// The sheet every export starts from, window-modal over the window that opens it. It shows how
// many notifications will be exported, lets the user pick a format on cards, offers (in global
// privacy mode only) to export hidden content in clear after a confirmation, and runs the
// export: save panel, the writer on a worker thread, the outcome on the sheet, the file shown in
// the file manager, and the sheet closed 1.5 s after a success.
//
// The sheet exports exactly the list it is given. The privacy settings are read once, on the
// main thread, when Export is pressed, and handed to the writer with the list. The writer's
// result is delivered to the sheet only while it exists: a sheet closed during an export is
// left alone (the file is still written).

#include "export/ExportFormat.h"
#include "export/ExportResult.h"
#include "store/CapturedNotification.h"

#include <QDialog>
#include <QList>
#include <functional>

template <typename T>
class QFutureWatcher;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLayout;
class QToolButton;
class QVBoxLayout;

namespace bc {

class FormatCard;
class ProgressSpinner;

namespace ui {
class Button;
class Label;
}

class ExportOptionsSheet : public QDialog {
    Q_OBJECT
public:
    // The presenter closes the sheet in onDismiss (the archive window clears its shown flag);
    // it deletes the sheet later, not inside the call (a button of the sheet may be calling).
    ExportOptionsSheet(QList<CapturedNotification> notifications, std::function<void()> onDismiss,
        QWidget* parent = nullptr);
    // A sheet that closes and deletes itself when dismissed (announced by dismissed()).
    ExportOptionsSheet(QList<CapturedNotification> notifications, QWidget* parent);
    ~ExportOptionsSheet() override;

    const QList<CapturedNotification>& notifications() const { return m_notifications; }
    ExportFormat selectedFormat() const { return m_format; }
    void setSelectedFormat(ExportFormat format);
    bool includePrivateContent() const { return m_includePrivate; }
    bool isExporting() const { return m_exporting; }
    const QString& exportError() const { return m_error; }
    bool exportDone() const { return m_done; }

    // The Export button's action: save panel, then the writer on a worker thread.
    void runExport();

    // Parts, for tests and screenshots.
    QList<FormatCard*> formatCards() const { return m_cards; }
    QAbstractButton* exportButton() const;
    QAbstractButton* cancelButton() const;
    QToolButton* closeButton() const { return m_close; }
    QCheckBox* includeHiddenBox() const;
    QWidget* privacyBlock() const { return m_privacyBlock; }
    QWidget* includeHiddenWarning() const { return m_hiddenWarning; }
    QWidget* errorRow() const { return m_errorRow; }
    QWidget* doneRow() const { return m_doneRow; }
    QLabel* countLabel() const;
    QLabel* descriptionLabel() const;
    QLabel* errorLabel() const;
    QWidget* progressIndicator() const;

    // How long the sheet stays open after a successful export.
    static constexpr int kCloseDelayMs = 1500;

signals:
    void dismissed();

public slots:
    // Escape, the close button and Cancel dismiss the sheet.
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    QLayout* buildHeader();
    QLayout* buildOptions();
    QLayout* buildFormatCards();
    QWidget* buildPrivacyBlock();
    void addResultRows(QVBoxLayout* root);
    QLayout* buildButtons();
    // The close button's symbol in the secondary text colour of the appearance shown.
    void tintCloseSymbol();
    void dismiss();
    void finishExport(const ExportResult& result);
    void setIncludePrivate(bool on);
    void refresh();
    void fitHeight();

    QList<CapturedNotification> m_notifications;
    std::function<void()> m_onDismiss;
    bool m_closesItself = false;

    ExportFormat m_format = ExportFormat::csv;
    bool m_includePrivate = false;
    bool m_exporting = false;
    QString m_error;
    bool m_done = false;

    QFutureWatcher<ExportResult>* m_watcher = nullptr;
    QList<FormatCard*> m_cards;
    QToolButton* m_close = nullptr;
    ui::Label* m_count = nullptr;
    QWidget* m_privacyBlock = nullptr;
    QCheckBox* m_includeBox = nullptr;
    QWidget* m_hiddenWarning = nullptr;
    ui::Label* m_description = nullptr;
    QWidget* m_errorRow = nullptr;
    ui::Label* m_errorText = nullptr;
    QWidget* m_doneRow = nullptr;
    ui::Button* m_cancel = nullptr;
    ui::Button* m_export = nullptr;
    ProgressSpinner* m_spinner = nullptr;
};

} // namespace bc
