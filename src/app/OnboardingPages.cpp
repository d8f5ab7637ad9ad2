/*
 * Builds the welcome and privacy pages as plain widget trees that keep no state after they are
 * built; the caller owns each returned page. Both pages use pageHeader from the shared page parts
 * and the templated rowList. rowList numbers rows from 1 and derives each row's title and text
 * keys from a pattern, so the order of the specs must match the numbering of the localized texts.
 */
#include "app/OnboardingPages.h"

#include "platform/L10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bc {

namespace {
QString t(const QString& key) { return L10n::text(key); }

// The icon name as a Latin-1 literal plus its tint; a row's texts come from its position, not from
// here.
struct RowSpec {
    const char* icon;
    ui::Tint tint;
};

// A column of rows, the n-th (from 1) with the texts "<keyPattern with n>.title" and ".text".
template <typename RowWidget>
QLayout* rowList(std::initializer_list<RowSpec> specs, const QString& keyPattern)
{
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    int n = 0;
    for (const RowSpec& r : specs) {
        // Example: with pattern onboarding.feature%1, the third spec gets key onboarding.feature3,
        // with texts onboarding.feature3.title and onboarding.feature3.text.
        const QString key = keyPattern.arg(++n);
        rows->addWidget(new RowWidget(QString::fromLatin1(r.icon), r.tint, t(key + QStringLiteral(".title")),
            t(key + QStringLiteral(".text"))));
    }
    return rows;
}
} // namespace

QWidget* welcomePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("welcomePage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(28, 28, 28, 28);
    v->setSpacing(24);

    v->addLayout(pageHeader(QStringLiteral("bell.and.waveform.fill"), 48, ui::Tint::accent,
        t(QStringLiteral("onboarding.welcome.title")), ui::systemFont(17, QFont::DemiBold),
        t(QStringLiteral("onboarding.welcome.subtitle")), 16, 0.6));
    v->addWidget(new ui::Divider);
    // The n-th spec is paired with the n-th feature texts, so reordering icons here reorders them
    // against their texts.
    v->addLayout(rowList<FeatureRow>({ { "bell.fill", ui::Tint::accent }, { "internaldrive.fill", ui::Tint::blue },
                                         { "magnifyingglass", ui::Tint::green },
                                         { "iphone.and.arrow.forward", ui::Tint::purple } },
        QStringLiteral("onboarding.feature%1")));

    auto* hint = new ui::Label(t(QStringLiteral("onboarding.welcome.timeHint")), ui::caption(), ui::Tint::secondary, true);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setContentsMargins(0, 4, 0, 0);
    v->addWidget(hint);
    // The stretch keeps the content at the top when the scroll area is taller than the page.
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

    v->addLayout(rowList<PrivacySummaryRow>({ { "internaldrive.fill", ui::Tint::accent },
                                                { "lock.open.fill", ui::Tint::orange }, { "key.fill", ui::Tint::red },
                                                { "trash.fill", ui::Tint::green } },
        QStringLiteral("onboarding.privacy.row%1")));

    // A rounded info note pinned under the rows, with a small symbol and a wrapping caption.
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
