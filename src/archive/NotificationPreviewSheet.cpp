/*
 * Shows one captured notification in a window-modal dialog: a header with the app icon, name, time
 * and a close button, a read-only text view with the title and body, and a footer with copy and
 * open buttons. The constructor stacks the three parts between dividers. Shown text passes through
 * outsideText with length limits, while copying uses the raw title and body. Close rejects the
 * dialog; copy and open accept it.
 */
#include "archive/NotificationPreviewSheet.h"

#include "platform/L10n.h"
#include "platform/Workspace.h"
#include "ui/AppIconResolver.h"
#include "ui/ArchiveIcons.h"
#include "ui/DateFormats.h"
#include "ui/OutsideText.h"
#include "ui/ViewStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace bc {

namespace {

// The app icon at a fixed size.
class IconBox : public QWidget {
public:
    IconBox(QString bundleId, QString appName, int size, QWidget* parent)
        : QWidget(parent)
        , m_bundleId(std::move(bundleId))
        , m_appName(std::move(appName))
    {
        setFixedSize(size, size);
        // Repaints on every resolved icon, not only this app's, so a slow lookup shows up once it
        // finishes.
        connect(&AppIconResolver::shared(), &AppIconResolver::iconResolved, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ArchiveIcons::paint(p, QRectF(rect()), m_bundleId, m_appName, px(10));
    }

private:
    QString m_bundleId;
    QString m_appName;
};

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// Joins the non-empty parts with a newline: title "Build" and body "Passed" give "Build\nPassed",
// a body alone gives just the body, and neither gives an empty string.
QString NotificationPreviewSheet::copyText(const CapturedNotification& n)
{
    QStringList parts;
    if (!n.title.isEmpty())
        parts << n.title;
    if (!n.body.isEmpty())
        parts << n.body;
    return parts.join(QLatin1Char('\n'));
}

NotificationPreviewSheet::NotificationPreviewSheet(const CapturedNotification& notif, QWidget* parent)
    : QDialog(parent)
    , m_notif(notif)
{
    setObjectName(QStringLiteral("notificationPreviewSheet"));
    // WindowModal blocks only the parent's window, not the rest of the application.
    setWindowModality(Qt::WindowModal);
    const QString appName = ui::outsideText(notif.appName, ui::Lines::single, ui::kNameChars);
    setWindowTitle(appName);
    setMinimumSize(px(420), px(200));
    setMaximumWidth(px(600));
    resize(px(480), px(280));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    root->addLayout(buildHeader(appName));
    root->addWidget(ViewStyle::divider(this));
    root->addWidget(buildContent(), 1);
    root->addWidget(ViewStyle::divider(this));
    root->addLayout(buildFooter(appName));
}

// Header: icon, app name and time, close button.
QLayout* NotificationPreviewSheet::buildHeader(const QString& appName)
{
    const CapturedNotification& notif = m_notif;
    auto* header = new QHBoxLayout;
    header->setContentsMargins(px(20), px(20), px(20), px(20));
    header->setSpacing(px(12));
    header->addWidget(new IconBox(notif.appBundleId, notif.appName, px(44), this));
    auto* names = new QVBoxLayout;
    names->setSpacing(px(2));
    auto* app = plainLabel(appName, this);
    app->setObjectName(QStringLiteral("previewAppName"));
    app->setFont(ViewStyle::font(13, QFont::DemiBold));
    auto* when = plainLabel(DateFormats::dateTime(notif.timestamp), this);
    when->setObjectName(QStringLiteral("previewTime"));
    when->setFont(ViewStyle::font(10));
    QPalette sec = when->palette();
    sec.setColor(QPalette::WindowText, ViewStyle::secondary(sec));
    when->setPalette(sec);
    names->addWidget(app);
    names->addWidget(when);
    header->addLayout(names, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("previewClose"));
    m_close->setAutoRaise(true);
    m_close->setIcon(ViewStyle::tintedIcon(QStringLiteral("xmark.circle.fill"), ViewStyle::secondary(palette()), 20));
    m_close->setIconSize(QSize(px(20), px(20)));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(L10n::text("action.cancel"));
    // The close button rejects, which callers can tell apart from the accept that copy and open
    // end with.
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    return header;
}

// Content: one text view, so a long body scrolls between the dividers and wraps anywhere
// (a long link has no space to break at). Its text is inserted as plain text.
QTextEdit* NotificationPreviewSheet::buildContent()
{
    m_content = new QTextEdit(this);
    m_content->setObjectName(QStringLiteral("previewScroll"));
    m_content->setReadOnly(true);
    m_content->setAcceptRichText(false);
    m_content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Command-C stays the copy button's, whatever was clicked last.
    m_content->setFocusPolicy(Qt::NoFocus);
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPalette clear = m_content->palette();
    // A transparent base lets the dialog's background show behind the text.
    clear.setColor(QPalette::Base, Qt::transparent);
    m_content->setPalette(clear);
    // The content has to be filled before the cursor is moved to its start.
    fillContent();
    m_content->moveCursor(QTextCursor::Start); // the sheet opens at the title
    return m_content;
}

// The title and the body, or the empty text when there is neither.
void NotificationPreviewSheet::fillContent()
{
    const CapturedNotification& notif = m_notif;
    QTextDocument* doc = m_content->document();
    doc->setDocumentMargin(px(20));
    QTextCursor cursor(doc);
    bool first = true;
    // One block per text; its line breaks stay inside the block.
    const auto addBlock = [&](const QString& text, const QFont& font, const QColor& colour) {
        QTextBlockFormat block;
        // Only blocks after the first get px(12) of top gap, so whichever text comes first, title,
        // body or the empty note, sits flush with the document margin.
        block.setTopMargin(first ? 0 : px(12));
        QTextCharFormat chars;
        chars.setFont(font);
        chars.setForeground(colour);
        // A new document already holds one empty block, so the first text reuses it instead of
        // leaving a blank block above.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        cursor.setCharFormat(chars);
        // Inserting the newlines as they are would split the text into several blocks, each taking
        // the top gap; the line separator breaks the line inside one block.
        cursor.insertText(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), chars);
        first = false;
    };
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = ViewStyle::secondary(palette());
    if (!notif.title.isEmpty()) {
        // The shown title and body are kept in m_titleText and m_bodyText after outsideText limits
        // them to kShownChars.
        m_titleText = ui::outsideText(notif.title, ui::Lines::keep, kShownChars);
        addBlock(m_titleText, ViewStyle::font(15, QFont::DemiBold), primary);
    }
    if (!notif.body.isEmpty()) {
        m_bodyText = ui::outsideText(notif.body, ui::Lines::keep, kShownChars);
        addBlock(m_bodyText, ViewStyle::font(13), secondary);
    }
    // Only when both are empty does the localised empty note appear, in the body style.
    if (notif.title.isEmpty() && notif.body.isEmpty())
        addBlock(L10n::text("preview.empty"), ViewStyle::font(13), secondary);
}

// Footer: copy and open.
QLayout* NotificationPreviewSheet::buildFooter(const QString& appName)
{
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(px(20), px(12), px(20), px(12));
    footer->setSpacing(px(12));
    // The stretch pushes both buttons to the trailing edge.
    footer->addStretch(1);
    m_copy = new QPushButton(ViewStyle::tintedIcon(QStringLiteral("doc.on.doc"), palette().color(QPalette::ButtonText)),
        L10n::text("preview.copy"), this);
    m_copy->setObjectName(QStringLiteral("previewCopy"));
    // With autoDefault off, neither button becomes the dialog's default for Return.
    m_copy->setAutoDefault(false);
    // The standard copy shortcut clicks this button, which copies the whole notification rather
    // than any selected text.
    m_copy->setShortcut(QKeySequence::Copy);
    connect(m_copy, &QPushButton::clicked, this, &NotificationPreviewSheet::copy);
    m_open = new QPushButton(ViewStyle::tintedIcon(QStringLiteral("arrow.up.forward.app"), palette().color(QPalette::ButtonText)),
        L10n::format("preview.open", appName), this);
    m_open->setObjectName(QStringLiteral("previewOpen"));
    m_open->setAutoDefault(false);
    // Without a bundle identifier there is no app to open, so the button is disabled.
    m_open->setEnabled(!m_notif.appBundleId.isEmpty());
    connect(m_open, &QPushButton::clicked, this, &NotificationPreviewSheet::openApp);
    footer->addWidget(m_copy);
    footer->addWidget(m_open);
    return footer;
}

void NotificationPreviewSheet::copy()
{
    const QString text = copyText(m_notif);
    // With nothing to copy, the clipboard is left as it is and the sheet stays open.
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
    accept();
}

void NotificationPreviewSheet::openApp()
{
    Workspace& ws = Workspace::shared();
    // The app is opened only when the workspace finds a path for it; the sheet closes either way.
    if (ws.applicationPath(m_notif.appBundleId))
        ws.openApplication(m_notif.appBundleId);
    accept();
}

} // namespace bc
