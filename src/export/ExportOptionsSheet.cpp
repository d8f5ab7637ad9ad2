#include "export/ExportOptionsSheet.h"

#include "archive/ViewStyle.h"
#include "platform/L10n.h"
#include "store/PreferencesStore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace bc {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

ExportOptionsSheet::ExportOptionsSheet(QList<CapturedNotification> notifications, std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent)
    , m_notifications(std::move(notifications))
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("exportOptionsSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::text("export.title"));
    setFixedWidth(px(460));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(px(20), px(16), px(20), px(16));
    root->setSpacing(px(14));

    auto* header = new QHBoxLayout;
    auto* title = plainLabel(L10n::text("export.title"), this);
    title->setFont(ViewStyle::font(15, QFont::DemiBold));
    header->addWidget(title, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("exportClose"));
    m_close->setAutoRaise(true);
    m_close->setIcon(ViewStyle::tintedIcon(QStringLiteral("xmark.circle.fill"), ViewStyle::secondary(palette()), 18));
    m_close->setIconSize(QSize(px(18), px(18)));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(m_close, &QToolButton::clicked, this, &ExportOptionsSheet::reject);
    header->addWidget(m_close);
    root->addLayout(header);

    auto* count = plainLabel(L10n::format("export.count", qint64(m_notifications.size())), this);
    QPalette sec = count->palette();
    sec.setColor(QPalette::WindowText, ViewStyle::secondary(sec));
    count->setPalette(sec);
    root->addWidget(count);

    auto* formatLabel = plainLabel(L10n::text("export.format"), this);
    formatLabel->setFont(ViewStyle::font(12, QFont::DemiBold));
    root->addWidget(formatLabel);
    m_formats = new QButtonGroup(this);
    auto* formats = new QHBoxLayout;
    int id = 0;
    for (const char* key : { "export.format.csv", "export.format.txt", "export.format.pdf" }) {
        auto* b = new QRadioButton(L10n::text(key), this);
        m_formats->addButton(b, id++);
        formats->addWidget(b);
    }
    formats->addStretch(1);
    m_formats->button(0)->setChecked(true);
    root->addLayout(formats);

    if (PreferencesStore::shared().globalPrivacyMode()) {
        m_includeHidden = new QCheckBox(L10n::text("export.includeHidden"), this);
        root->addWidget(m_includeHidden);
    }

    auto* note = plainLabel(L10n::text("export.notAvailable"), this);
    note->setObjectName(QStringLiteral("exportNote"));
    note->setWordWrap(true);
    note->setFont(ViewStyle::font(11));
    note->setPalette(sec);
    root->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(L10n::text("action.cancel"), this);
    m_cancel->setObjectName(QStringLiteral("exportCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ExportOptionsSheet::reject);
    m_export = new QPushButton(L10n::text("export.button"), this);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setEnabled(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_export);
    root->addLayout(buttons);
}

QString ExportOptionsSheet::selectedFormat() const
{
    switch (m_formats->checkedId()) {
    case 1: return QStringLiteral("txt");
    case 2: return QStringLiteral("pdf");
    default: return QStringLiteral("csv");
    }
}

void ExportOptionsSheet::reject()
{
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace bc
