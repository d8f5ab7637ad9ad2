#pragma once
// One archived notification in full, in a window-modal sheet over the archive window: icon, app
// name and time, the whole title and body as selectable text, and close, copy and open.

#include "store/CapturedNotification.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace bc {

class NotificationPreviewSheet : public QDialog {
    Q_OBJECT
public:
    // Shows the notification as it is now; the sheet keeps its own copy.
    explicit NotificationPreviewSheet(const CapturedNotification& notif, QWidget* parent = nullptr);

    const CapturedNotification& notif() const { return m_notif; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* openButton() const { return m_open; }
    QToolButton* closeButton() const { return m_close; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* bodyLabel() const { return m_body; }

    // Title and body joined by a line feed, empty parts left out; empty when nothing to copy.
    static QString copyText(const CapturedNotification& n);

public slots:
    void copy();
    void openApp();

private:
    CapturedNotification m_notif;
    QPushButton* m_copy = nullptr;
    QPushButton* m_open = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
};

} // namespace bc
