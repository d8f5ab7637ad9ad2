/*
 * Holds the limitation table as a static list of groups, each a heading key and limitation ids
 * with severities. The constructor renders a title, two paragraphs and a severity legend, then,
 * group by group, a heading and one limitation per id, keyed "help.lim." plus the id. The legend
 * shows the same symbols and tints the cards use through symbol() and tint(), plus one extra red
 * entry.
 */
#include "help/KnownLimitationsSection.h"

#include "help/HelpText.h"

#include <QHBoxLayout>

namespace bc {

const QList<KnownLimitationsSection::Group>& KnownLimitationsSection::groups()
{
    using S = LimitationSeverity;
    // A function-local static, built on the first call and shared after; its order is the display
    // order.
    static const QList<Group> all = {
        { "help.limitations.h.capture",
            { { "notRunning", S::important }, { "silent", S::important }, { "30entries", S::minor },
                { "timestamps", S::minor }, { "calendar", S::minor }, { "focus", S::minor } } },
        { "help.limitations.h.iphone",
            { { "nativeMacApp", S::important }, { "mirroringSetup", S::important }, { "iphoneOff", S::minor },
                { "network", S::minor }, { "sameAppleId", S::info } } },
        { "help.limitations.h.privacy",
            { { "privacyGlobal", S::info }, { "plaintext", S::info }, { "otpForever", S::info },
                { "exportPlain", S::info } } },
        { "help.limitations.h.cofra", { { "walBackup", S::info }, { "python", S::info }, { "uiLimit", S::info } } },
        { "help.limitations.h.system", { { "usernoted", S::info }, { "appStore", S::info }, { "tahoe", S::info } } },
    };
    return all;
}

KnownLimitationsSection::KnownLimitationsSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.limitations.title");
    addParagraph("help.limitations.p.disclaimer");
    addParagraph("help.limitations.p.eula");
    m_legend = buildLegend();
    stack()->addWidget(m_legend);
    for (const Group& group : groups()) {
        addHeading(group.headingKey);
        for (const Limitation& limitation : group.limitations)
            addLimitation(limitation.severity, QStringLiteral("help.lim.") + QLatin1String(limitation.id));
    }
}

QWidget* KnownLimitationsSection::buildLegend()
{
    struct Entry {
        const char* key;
        QString symbol;
        ui::Tint tint;
    };
    // The marks of the cards themselves; the red entry describes no card: no limitation is critical.
    const Entry entries[] = {
        { "CRITICAL", QStringLiteral("exclamationmark.triangle.fill"), ui::Tint::red },
        { "IMPORTANT", symbol(LimitationSeverity::important), tint(LimitationSeverity::important) },
        { "MINOR", symbol(LimitationSeverity::minor), tint(LimitationSeverity::minor) },
        { "INFO", symbol(LimitationSeverity::info), tint(LimitationSeverity::info) },
    };
    auto [strip, row] = box(QStringLiteral("severityLegend"), ui::Box::Fill::control, ui::Tint::accent, 0.5, 8,
        QBoxLayout::LeftToRight, 10, 16);
    // Each entry becomes a mark with its caption, centred on one line.
    for (const Entry& e : entries) {
        auto* label = new QHBoxLayout;
        label->setSpacing(4);
        label->addWidget(new ui::SymbolView(e.symbol, 11, e.tint), 0, Qt::AlignVCenter);
        label->addWidget(new HelpText(localized(e.key), ui::caption(), e.tint), 0, Qt::AlignVCenter);
        row->addLayout(label);
    }
    // The stretch keeps the entries packed at the start of the strip.
    row->addStretch(1);
    return strip;
}

} // namespace bc
