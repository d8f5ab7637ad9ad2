#pragma once
// One archived notification in full, in a window-modal sheet over the archive window: icon, app
// name and time, the title and body as selectable text that scrolls between the two dividers
// while header and footer stay, and close, copy and open. Texts are shown neutralised
// (ui::outsideText); copy and open use them as stored.

#include "store/CapturedNotification.h"

#include <QDialog>
#include <functional>

class QLayout;
class QPushButton;
class QTextEdit;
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
    // The scrolling text between the dividers, and what it shows of the title and the body.
    QTextEdit* content() const { return m_content; }
    QString titleText() const { return m_titleText; }
    QString bodyText() const { return m_bodyText; }
    // Characters of a title or body the sheet shows; the rest of a longer one is cut with "…".
    static constexpr qsizetype kShownChars = 100000;

    // Title and body joined by a line feed, empty parts left out; empty when nothing to copy.
    static QString copyText(const CapturedNotification& n);

public slots:
    void copy();
    void openApp();

private:
    QLayout* buildHeader(const QString& appName);
    QTextEdit* buildContent();
    void fillContent();
    QLayout* buildFooter(const QString& appName);

    CapturedNotification m_notif;
    QPushButton* m_copy = nullptr;
    QPushButton* m_open = nullptr;
    QToolButton* m_close = nullptr;
    QTextEdit* m_content = nullptr;
    QString m_titleText;
    QString m_bodyText;
};

} // namespace bc
