#include "archive/NotificationPreviewSheet.h"

#include "archive/ArchiveIcons.h"
#include "archive/AppIconResolver.h"
#include "archive/DateFormats.h"
#include "archive/ViewStyle.h"
#include "platform/L10n.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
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
    setWindowModality(Qt::WindowModal);
    setWindowTitle(notif.appName);
    setMinimumSize(px(420), px(200));
    setMaximumWidth(px(600));
    resize(px(480), px(280));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header
    auto* header = new QHBoxLayout;
    header->setContentsMargins(px(20), px(20), px(20), px(20));
    header->setSpacing(px(12));
    header->addWidget(new IconBox(notif.appBundleId, notif.appName, px(44), this));
    auto* names = new QVBoxLayout;
    names->setSpacing(px(2));
    auto* app = plainLabel(notif.appName, this);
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
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    root->addLayout(header);
    root->addWidget(ViewStyle::divider(this));

    // Content
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("previewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(px(20), px(20), px(20), px(20));
    col->setSpacing(px(12));
    auto makeText = [&](const QString& text, const QFont& font, bool secondary) {
        auto* l = plainLabel(text, content);
        l->setFont(font);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        if (secondary) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, ViewStyle::secondary(p));
            l->setPalette(p);
        }
        col->addWidget(l);
        return l;
    };
    if (!notif.title.isEmpty()) {
        m_title = makeText(notif.title, ViewStyle::font(15, QFont::DemiBold), false);
        m_title->setObjectName(QStringLiteral("previewTitle"));
    }
    if (!notif.body.isEmpty()) {
        m_body = makeText(notif.body, ViewStyle::font(13), true);
        m_body->setObjectName(QStringLiteral("previewBody"));
    }
    if (notif.title.isEmpty() && notif.body.isEmpty())
        makeText(L10n::text("preview.empty"), ViewStyle::font(13), true)->setObjectName(QStringLiteral("previewEmpty"));
    col->addStretch(1);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
    root->addWidget(ViewStyle::divider(this));

    // Footer
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(px(20), px(12), px(20), px(12));
    footer->setSpacing(px(12));
    footer->addStretch(1);
    m_copy = new QPushButton(ViewStyle::tintedIcon(QStringLiteral("doc.on.doc"), palette().color(QPalette::ButtonText)),
        L10n::text("preview.copy"), this);
    m_copy->setObjectName(QStringLiteral("previewCopy"));
    m_copy->setAutoDefault(false);
    m_copy->setShortcut(QKeySequence::Copy);
    connect(m_copy, &QPushButton::clicked, this, &NotificationPreviewSheet::copy);
    m_open = new QPushButton(ViewStyle::tintedIcon(QStringLiteral("arrow.up.forward.app"), palette().color(QPalette::ButtonText)),
        L10n::format("preview.open", notif.appName), this);
    m_open->setObjectName(QStringLiteral("previewOpen"));
    m_open->setAutoDefault(false);
    m_open->setEnabled(!notif.appBundleId.isEmpty());
    connect(m_open, &QPushButton::clicked, this, &NotificationPreviewSheet::openApp);
    footer->addWidget(m_copy);
    footer->addWidget(m_open);
    root->addLayout(footer);
}

void NotificationPreviewSheet::copy()
{
    const QString text = copyText(m_notif);
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
    accept();
}

void NotificationPreviewSheet::openApp()
{
    Workspace& ws = Workspace::shared();
    if (ws.applicationPath(m_notif.appBundleId))
        ws.openApplication(m_notif.appBundleId);
    accept();
}

} // namespace bc
