#include "preferences/PrivacyNoticeView.h"

#include "app/AppDelegate.h"
#include "platform/L10n.h"
#include "ui/Ui.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bc {

PrivacyNoticeView::PrivacyNoticeView(bool isModal, std::function<void()> onContinue, QWidget* parent)
    : QWidget(parent), m_onContinue(std::move(onContinue))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(28, 28, 28, 24);
    v->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new ui::SymbolView(QStringLiteral("hand.raised.fill"), 40, ui::Tint::accent));
    header->addWidget(new ui::Label(L10n::text(QStringLiteral("privacy.notice.title")), ui::systemFont(15, QFont::DemiBold),
                          ui::Tint::primary, true), 1);
    v->addLayout(header);
    v->addWidget(new ui::Divider);
    v->addWidget(new ui::Label(L10n::text(QStringLiteral("privacy.notice.placeholder")), ui::body(), ui::Tint::primary, true));
    v->addStretch();
    m_button = new ui::Button(L10n::text(isModal ? QStringLiteral("privacy.notice.btn.understood") : QStringLiteral("action.close")),
        ui::Button::Kind::prominent, ui::Button::Size::large);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_onContinue)
            m_onContinue();
    });
    ui::setDefaultButton(this, m_button);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(m_button);
    v->addLayout(bar);
}

void reviewPrivacyNotice()
{
    if (AppDelegate* delegate = AppDelegate::current())
        delegate->showPrivacyNotice();
}

} // namespace bc
