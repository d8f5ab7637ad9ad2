/*
 * Builds the privacy notice as one column: a header, a divider, five symbol-and-text blocks in a
 * scroll area that takes all spare height, a review note, and a bar with the single button that
 * calls the stored callback. Each block's title and text come from localised keys numbered by the
 * block's position, so the table's order decides which text goes with which symbol.
 * reviewPrivacyNotice only forwards the request to ShellRequests.
 */
#include "preferences/PrivacyNoticeView.h"

#include "platform/L10n.h"
#include "ui/PageParts.h"
#include "ui/ShellRequests.h"
#include "ui/Ui.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace bc {

namespace {

// One block's symbol name and tint; its title and text are found by its position in the table, not
// stored here.
struct PrivacyBlock {
    const char* icon;
    ui::Tint iconColor;
};

// Symbol 20 points in a column 28 wide, 2 points down; 4 points between title and text.
constexpr FeatureRowMetrics kBlockMetrics { 20, 28, 2, 4 };

} // namespace

PrivacyNoticeView::PrivacyNoticeView(bool isModal, std::function<void()> onContinue, QWidget* parent)
    : QWidget(parent), m_onContinue(std::move(onContinue))
{
    setObjectName(QStringLiteral("privacyNotice"));
    setMinimumWidth(kWidth);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QWidget;
    auto* hl = pageHeader(QStringLiteral("lock.shield.fill"), 36, ui::Tint::accent,
        L10n::text(QStringLiteral("privacy.notice.title")), ui::systemFont(17, QFont::DemiBold),
        L10n::text(QStringLiteral("privacy.notice.subtitle")), 14);
    hl->setContentsMargins(24, 24, 24, 24);
    header->setLayout(hl);
    v->addWidget(header);
    v->addWidget(new ui::Divider);

    auto* blocks = new QWidget;
    auto* bl = new QVBoxLayout(blocks);
    bl->setContentsMargins(24, 24, 24, 24);
    bl->setSpacing(16);
    // The nth entry, counting from 1, reads "privacy.blockN.title" and "privacy.blockN.text", so
    // inserting or moving an entry shifts the texts of every entry after it.
    const PrivacyBlock table[] = {
        { "internaldrive.fill", ui::Tint::accent },
        { "envelope.open.fill", ui::Tint::orange },
        { "lock.open.fill", ui::Tint::red },
        { "arrow.up.doc.fill", ui::Tint::secondary },
        { "person.fill.checkmark", ui::Tint::green },
    };
    int n = 0;
    for (const PrivacyBlock& b : table) {
        // The pre-increment makes the first entry 1: the third entry builds "privacy.block3".
        const QString key = QStringLiteral("privacy.block%1").arg(++n);
        bl->addWidget(new FeatureRow(QString::fromLatin1(b.icon), b.iconColor, L10n::text(key + QStringLiteral(".title")),
            L10n::text(key + QStringLiteral(".text")), kBlockMetrics));
    }
    // Keeps the blocks packed at the top when the scroll area is taller than they are.
    bl->addStretch();
    QScrollArea* scroll = ui::scrollArea(blocks);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_blocks = scroll;
    // Stretch factor 1 on the scroll area alone, so extra window height goes to the blocks while
    // the header, note and button keep their size.
    v->addWidget(scroll, 1);
    v->addWidget(new ui::Divider);

    auto* note = new QHBoxLayout;
    note->setContentsMargins(24, 12, 24, 12);
    note->setSpacing(6);
    note->addWidget(new ui::SymbolView(QStringLiteral("info.circle"), 11, ui::Tint::secondary), 0, Qt::AlignVCenter);
    note->addWidget(new ui::Label(L10n::text(QStringLiteral("privacy.notice.reviewNote")), ui::systemFont(11),
                        ui::Tint::secondary, true), 1);
    v->addLayout(note);
    v->addWidget(new ui::Divider);

    m_button = new ui::Button(L10n::text(isModal ? QStringLiteral("privacy.notice.btn.understood") : QStringLiteral("action.close")),
        ui::Button::Kind::prominent, ui::Button::Size::large);
    m_button->setObjectName(QStringLiteral("continueButton"));
    // The check matters because calling an empty std::function throws std::bad_function_call; a
    // notice built without a callback just ignores the click.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_onContinue)
            m_onContinue();
    });
    ui::setDefaultButton(this, m_button);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 20, 20, 20);
    bar->addStretch();
    bar->addWidget(m_button);
    v->addLayout(bar);

    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void reviewPrivacyNotice() { ShellRequests::shared().showPrivacyNotice(); }

} // namespace bc
