#include "app/OnboardingPages.h"

#include "platform/L10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bc {

namespace {
QString t(const QString& key) { return L10n::text(key); }
} // namespace

FeatureRow::FeatureRow(const QString& icon, ui::Tint iconColor, const QString& title, const QString& text, QWidget* parent)
    : ui::Box(parent)
{
    setFill(Fill::control);
    setRadius(8);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(14);
    auto* iconHolder = new QWidget;
    iconHolder->setFixedWidth(26);
    auto* iv = new QVBoxLayout(iconHolder);
    iv->setContentsMargins(0, 1, 0, 0);
    iv->addWidget(new ui::SymbolView(icon, 18, iconColor), 0, Qt::AlignHCenter | Qt::AlignTop);
    iv->addStretch();
    h->addWidget(iconHolder, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new ui::Label(title, ui::systemFont(13, QFont::DemiBold), ui::Tint::primary, true));
    auto* body = new ui::Label(text, ui::systemFont(12), ui::Tint::secondary, true);
    texts->addWidget(body);
    h->addLayout(texts, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QLayout* pageHeader(const QString& symbol, int symbolSize, ui::Tint tint, const QString& title, const QFont& titleFont,
    const QString& subtitle, int spacing)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(spacing);
    auto* sym = new ui::SymbolView(symbol, symbolSize, tint);
    header->addWidget(sym, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new ui::Label(title, titleFont, ui::Tint::primary, true));
    titles->addWidget(new ui::Label(subtitle, ui::subheadline(), ui::Tint::secondary, true));
    header->addLayout(titles, 1);
    return header;
}

QWidget* welcomePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("welcomePage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(28, 28, 28, 28);
    v->setSpacing(24);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* bell = new ui::SymbolView(QStringLiteral("bell.and.waveform.fill"), 48, ui::Tint::accent);
    bell->setGradientTo(0.6);
    header->addWidget(bell, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new ui::Label(t(QStringLiteral("onboarding.welcome.title")), ui::systemFont(17, QFont::DemiBold),
        ui::Tint::primary, true));
    titles->addWidget(new ui::Label(t(QStringLiteral("onboarding.welcome.subtitle")), ui::subheadline(),
        ui::Tint::secondary, true));
    header->addLayout(titles, 1);
    v->addLayout(header);
    v->addWidget(new ui::Divider);

    struct Row {
        const char* icon;
        ui::Tint tint;
        int n;
    };
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    for (const Row& r : { Row { "bell.fill", ui::Tint::accent, 1 }, Row { "internaldrive.fill", ui::Tint::blue, 2 },
             Row { "magnifyingglass", ui::Tint::green, 3 }, Row { "iphone.and.arrow.forward", ui::Tint::purple, 4 } })
        rows->addWidget(new FeatureRow(QString::fromLatin1(r.icon), r.tint,
            t(QStringLiteral("onboarding.feature%1.title").arg(r.n)), t(QStringLiteral("onboarding.feature%1.text").arg(r.n))));
    v->addLayout(rows);

    auto* hint = new ui::Label(t(QStringLiteral("onboarding.welcome.timeHint")), ui::caption(), ui::Tint::secondary, true);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setContentsMargins(0, 4, 0, 0);
    v->addWidget(hint);
    v->addStretch();
    return page;
}

QWidget* privacyPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("privacyPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(28, 28, 28, 28);
    v->setSpacing(20);
    v->addLayout(pageHeader(QStringLiteral("lock.shield.fill"), 40, ui::Tint::accent,
        t(QStringLiteral("onboarding.privacy.title")), ui::systemFont(15, QFont::DemiBold),
        t(QStringLiteral("onboarding.privacy.subtitle")), 14));
    v->addWidget(new ui::Divider);

    struct Row {
        const char* icon;
        ui::Tint tint;
        int n;
    };
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    for (const Row& r : { Row { "internaldrive.fill", ui::Tint::accent, 1 }, Row { "lock.open.fill", ui::Tint::orange, 2 },
             Row { "key.fill", ui::Tint::red, 3 }, Row { "trash.fill", ui::Tint::green, 4 } })
        rows->addWidget(new PrivacySummaryRow(QString::fromLatin1(r.icon), r.tint,
            t(QStringLiteral("onboarding.privacy.row%1.title").arg(r.n)),
            t(QStringLiteral("onboarding.privacy.row%1.text").arg(r.n))));
    v->addLayout(rows);

    auto* note = new ui::Box;
    note->setRadius(6);
    auto* nl = new QHBoxLayout(note);
    nl->setContentsMargins(10, 10, 10, 10);
    nl->setSpacing(6);
    nl->addWidget(new ui::SymbolView(QStringLiteral("info.circle"), 11, ui::Tint::secondary), 0, Qt::AlignVCenter);
    nl->addWidget(new ui::Label(t(QStringLiteral("onboarding.privacy.reviewNote")), ui::caption(), ui::Tint::secondary, true), 1);
    v->addWidget(note);
    v->addStretch();
    return page;
}

} // namespace bc
