/*
 * Fills the privacy help page. It opens with a hand-built, accent-tinted box holding a shield
 * symbol, a headline, body text and a button that requests the privacy notice. Then come keyed
 * paragraphs, numbered steps, two info-level limitations and four protection rows. The button is
 * kept in m_reviewNotice so that reviewNoticeButton() can reach it.
 */
#include "help/PrivacySection.h"

#include "help/HelpText.h"
#include "ui/ShellRequests.h"

#include <QVBoxLayout>

namespace bc {

PrivacySection::PrivacySection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.privacy.title");

    // The privacy-notice box, directly under the title.
    auto [notice, row] = box(QStringLiteral("privacyNoticeBox"), ui::Box::Fill::tint, ui::Tint::accent, 0.06, 8,
        QBoxLayout::LeftToRight, 12, 10);
    auto* shield = new ui::SymbolView(QStringLiteral("lock.shield.fill"), 16, ui::Tint::accent);
    shield->setFixedSize(24, 18);
    // Top alignment keeps the shield level with the headline when the body text wraps onto several
    // lines.
    row->addWidget(shield, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addWidget(new HelpText(localized("help.privacy.h.notice"), ui::headline()));
    lines->addWidget(new HelpText(localized("help.privacy.p.notice"), ui::body(), ui::Tint::secondary));
    m_reviewNotice = new ui::Button(localized("help.privacy.btn.reviewNotice"), ui::Button::Kind::bordered);
    m_reviewNotice->setObjectName(QStringLiteral("reviewPrivacyNotice"));
    // The lambda captures nothing. It sends the request through the shared ShellRequests, so it
    // does not depend on this page staying alive.
    connect(m_reviewNotice, &QAbstractButton::clicked, this, [] { ShellRequests::shared().showPrivacyNotice(); });
    lines->addSpacing(2);
    lines->addWidget(m_reviewNotice, 0, Qt::AlignLeft);
    // A stretch of 1 gives the text column all the spare width, so the shield keeps its fixed
    // 24×18 size.
    row->addLayout(lines, 1);
    // The box is added right after the title and before any other block, which places it directly
    // under the title.
    stack()->addWidget(notice);

    addHeading("help.privacy.h.displayFilter");
    addParagraph("help.privacy.p.displayFilter1");
    addParagraph("help.privacy.p.displayFilter2");
    addStep(1, "help.privacy.step.1");
    addStep(2, "help.privacy.step.2");
    addStep(3, "help.privacy.step.3");
    addStep(4, "help.privacy.step.4");
    addHeading("help.privacy.h.exports");
    addParagraph("help.privacy.p.exports");
    addParagraph("help.privacy.p.exports2");
    addHeading("help.privacy.h.doesNotDo");
    // addLimitation takes a key base and a severity. Both entries are info level.
    addLimitation(LimitationSeverity::info, QStringLiteral("help.privacy.lim.noEncrypt"));
    addLimitation(LimitationSeverity::info, QStringLiteral("help.privacy.lim.noPerApp"));
    addHeading("help.privacy.h.otp");
    addParagraph("help.privacy.p.otp1");
    addParagraph("help.privacy.p.otp2");
    addParagraph("help.privacy.p.otp3");
    addHeading("help.privacy.h.protecting");
    addRow("lock.shield.fill", ui::Tint::blue, "help.privacy.protect.filevault.title", "help.privacy.protect.filevault.desc");
    addRow("externaldrive.badge.xmark", ui::Tint::orange, "help.privacy.protect.noCloud.title",
        "help.privacy.protect.noCloud.desc");
    addRow("doc.badge.ellipsis", ui::Tint::red, "help.privacy.protect.exports.title", "help.privacy.protect.exports.desc");
    addRow("timer", ui::Tint::purple, "help.privacy.protect.retention.title", "help.privacy.protect.retention.desc");
}

} // namespace bc
