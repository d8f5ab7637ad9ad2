#include "preferences/PreferencesView.h"

#include "preferences/PrivacyNoticeView.h"
#include "app/AppDelegate.h"
#include "platform/L10n.h"
#include "store/PreferencesStore.h"
#include "ui/Ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bc {

PreferencesView::PreferencesView(PreferencesStore& prefs, NotificationListener& listener, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_listener(listener)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(16);

    auto* row = new QHBoxLayout;
    row->addWidget(new ui::Label(L10n::text(QStringLiteral("prefs.general.appearance")), ui::body()));
    auto* mode = new QComboBox;
    mode->setObjectName(QStringLiteral("appearance"));
    const QStringList values = { QStringLiteral("auto"), QStringLiteral("light"), QStringLiteral("dark") };
    for (const QString& value : values)
        mode->addItem(L10n::text(QStringLiteral("prefs.general.appearance.") + value), value);
    mode->setCurrentIndex(std::max<qsizetype>(0, values.indexOf(m_prefs.appearanceMode())));
    connect(mode, &QComboBox::currentIndexChanged, this, [this, mode] {
        const QString value = mode->currentData().toString();
        m_prefs.setAppearanceMode(value);
        AppDelegate::applyAppearance(value);
    });
    row->addWidget(mode);
    row->addStretch();
    v->addLayout(row);

    auto* welcome = new ui::Button(L10n::text(QStringLiteral("prefs.placeholder.welcome")), ui::Button::Kind::bordered);
    welcome->setObjectName(QStringLiteral("welcomeGuide"));
    connect(welcome, &QAbstractButton::clicked, this, [] {
        if (AppDelegate* d = AppDelegate::current())
            d->showOnboarding(false, 0);
    });
    auto* privacy = new ui::Button(L10n::text(QStringLiteral("prefs.placeholder.privacy")), ui::Button::Kind::bordered);
    connect(privacy, &QAbstractButton::clicked, this, [] { reviewPrivacyNotice(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(welcome);
    buttons->addWidget(privacy);
    buttons->addStretch();
    v->addLayout(buttons);
    v->addWidget(new ui::Label(L10n::text(QStringLiteral("prefs.placeholder.text")), ui::caption(), ui::Tint::secondary, true));
    v->addStretch();
}

} // namespace bc
