/*
 * Builds the whole launch-at-login prompt in the constructor: a header with a large symbol and two
 * text lines, three icon-and-text info rows between dividers, and a button bar. Each button only
 * forwards to its stored callback. Not now is registered as the cancel button and Enable as the
 * default. The width is fixed at 440 pixels, so longer localized texts add height rather than
 * width.
 */
#include "app/LaunchAtLoginPromptView.h"

#include "platform/L10n.h"
#include "ui/Ui.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bc {

namespace {

// One info row: a 20-pixel column holding a 14-point symbol pinned to the top with a 1-pixel drop,
// then the localized text for key, which takes all remaining width through stretch 1.
QWidget* infoRow(const QString& icon, ui::Tint tint, const QString& key)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* iconBox = new QWidget;
    iconBox->setFixedWidth(20);
    auto* iv = new QVBoxLayout(iconBox);
    iv->setContentsMargins(0, 1, 0, 0);
    iv->addWidget(new ui::SymbolView(icon, 14, tint), 0, Qt::AlignHCenter | Qt::AlignTop);
    // The stretch under the symbol keeps it at the top when the text beside it runs to several
    // lines.
    iv->addStretch();
    h->addWidget(iconBox, 0, Qt::AlignTop);
    h->addWidget(new ui::Label(L10n::text(key), ui::subheadline(), ui::Tint::primary, true), 1);
    return row;
}

} // namespace

LaunchAtLoginPromptView::LaunchAtLoginPromptView(std::function<void()> onEnable, std::function<void()> onNotNow,
    std::function<void()> onSuppressed, QWidget* parent)
    : QWidget(parent), m_onEnable(std::move(onEnable)), m_onNotNow(std::move(onNotNow)),
      m_onSuppressed(std::move(onSuppressed))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new ui::SymbolView(QStringLiteral("arrow.up.circle.fill"), 40, ui::Tint::accent), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new ui::Label(L10n::text(QStringLiteral("launchAtLogin.prompt.title")),
        ui::systemFont(15, QFont::DemiBold), ui::Tint::primary, true));
    titles->addWidget(new ui::Label(L10n::text(QStringLiteral("launchAtLogin.prompt.subtitle")), ui::subheadline(),
        ui::Tint::secondary, true));
    header->addLayout(titles, 1);
    outer->addLayout(header);

    outer->addWidget(new ui::Divider);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(10);
    rows->addWidget(infoRow(QStringLiteral("bell.slash.fill"), ui::Tint::orange, QStringLiteral("launchAtLogin.info.missedNotifs")));
    rows->addWidget(infoRow(QStringLiteral("checkmark.shield.fill"), ui::Tint::green, QStringLiteral("launchAtLogin.info.silentStart")));
    rows->addWidget(infoRow(QStringLiteral("gearshape.fill"), ui::Tint::secondary, QStringLiteral("launchAtLogin.info.changeLater")));
    outer->addLayout(rows);

    outer->addWidget(new ui::Divider);

    auto* buttons = new QHBoxLayout;
    m_dontAsk = new ui::Button(L10n::text(QStringLiteral("launchAtLogin.btn.dontAsk")), ui::Button::Kind::plain);
    m_dontAsk->setFont(ui::subheadline());
    m_dontAsk->setTextTint(ui::Tint::secondary);
    m_notNow = new ui::Button(L10n::text(QStringLiteral("launchAtLogin.btn.notNow")), ui::Button::Kind::bordered);
    m_enable = new ui::Button(L10n::text(QStringLiteral("launchAtLogin.btn.enable")), ui::Button::Kind::prominent);
    buttons->addWidget(m_dontAsk);
    // The stretch pushes Don't ask to the left edge and keeps Not now and Enable together on the
    // right.
    buttons->addStretch();
    buttons->addWidget(m_notNow);
    buttons->addWidget(m_enable);
    outer->addLayout(buttons);

    // Each callback is checked first, because calling an empty std::function throws
    // std::bad_function_call; with the check, a missing callback makes the click do nothing.
    connect(m_dontAsk, &QAbstractButton::clicked, this, [this] { if (m_onSuppressed) m_onSuppressed(); });
    connect(m_notNow, &QAbstractButton::clicked, this, [this] { if (m_onNotNow) m_onNotNow(); });
    connect(m_enable, &QAbstractButton::clicked, this, [this] { if (m_onEnable) m_onEnable(); });
    ui::setCancelButton(this, m_notNow);
    ui::setDefaultButton(this, m_enable);

    setFixedWidth(440);
    m_enable->setFocus();
}

} // namespace bc
