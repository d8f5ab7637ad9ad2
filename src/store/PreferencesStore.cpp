#include "store/PreferencesStore.h"

#include "platform/Shared.h"
#include "platform/UserDefaults.h"

namespace bc {

namespace {
QSet<QString> readSet(const UserDefaults& d, const QString& key)
{
    const QStringList list = d.stringArray(key).value_or(QStringList());
    return QSet<QString>(list.begin(), list.end());
}
QStringList toList(const QSet<QString>& s) { return QStringList(s.begin(), s.end()); }
} // namespace

PreferencesStore::PreferencesStore(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    m_retentionDays = defaults.integer(QStringLiteral("retentionDays"));
    m_globalPrivacyMode = defaults.boolean(QStringLiteral("globalPrivacyMode"));
    m_privacyApps = readSet(defaults, QStringLiteral("privacyApps"));
    m_launchLoginPromptSuppressed = defaults.boolean(QStringLiteral("launchLoginPromptSuppressed"));
    m_hasSeenPrivacyNotice = defaults.boolean(QStringLiteral("hasSeenPrivacyNotice"));
    m_hasAcceptedEULA = defaults.boolean(QStringLiteral("hasAcceptedEULA"));
    m_hasSeenOnboarding = defaults.boolean(QStringLiteral("hasSeenOnboarding"));
    m_otpRetentionHours = defaults.integer(QStringLiteral("otpRetentionHours"));
    m_excludedBundleIds = readSet(defaults, QStringLiteral("excludedBundleIds"));
    m_appearanceMode = defaults.string(QStringLiteral("appearanceMode")).value_or(QStringLiteral("auto"));
}

PreferencesStore& PreferencesStore::shared()
{
    return SharedInstance<PreferencesStore>::get([] { return std::make_unique<PreferencesStore>(UserDefaults::standard()); });
}

void PreferencesStore::setRetentionDays(qint64 v)
{
    m_retentionDays = v;
    m_defaults.setInteger(QStringLiteral("retentionDays"), v);
    emit retentionDaysChanged(v);
}

void PreferencesStore::setGlobalPrivacyMode(bool v)
{
    m_globalPrivacyMode = v;
    m_defaults.setBool(QStringLiteral("globalPrivacyMode"), v);
    emit globalPrivacyModeChanged(v);
}

void PreferencesStore::setPrivacyApps(const QSet<QString>& v)
{
    m_privacyApps = v;
    m_defaults.setStringArray(QStringLiteral("privacyApps"), toList(v));
    emit privacyAppsChanged(v);
}

void PreferencesStore::setLaunchLoginPromptSuppressed(bool v)
{
    m_launchLoginPromptSuppressed = v;
    m_defaults.setBool(QStringLiteral("launchLoginPromptSuppressed"), v);
    emit launchLoginPromptSuppressedChanged(v);
}

void PreferencesStore::setHasSeenPrivacyNotice(bool v)
{
    m_hasSeenPrivacyNotice = v;
    m_defaults.setBool(QStringLiteral("hasSeenPrivacyNotice"), v);
    emit hasSeenPrivacyNoticeChanged(v);
}

void PreferencesStore::setHasAcceptedEULA(bool v)
{
    m_hasAcceptedEULA = v;
    m_defaults.setBool(QStringLiteral("hasAcceptedEULA"), v);
    emit hasAcceptedEULAChanged(v);
}

void PreferencesStore::setHasSeenOnboarding(bool v)
{
    m_hasSeenOnboarding = v;
    m_defaults.setBool(QStringLiteral("hasSeenOnboarding"), v);
    emit hasSeenOnboardingChanged(v);
}

void PreferencesStore::setOtpRetentionHours(qint64 v)
{
    m_otpRetentionHours = v;
    m_defaults.setInteger(QStringLiteral("otpRetentionHours"), v);
    emit otpRetentionHoursChanged(v);
}

void PreferencesStore::setExcludedBundleIds(const QSet<QString>& v)
{
    m_excludedBundleIds = v;
    m_defaults.setStringArray(QStringLiteral("excludedBundleIds"), toList(v));
    emit excludedBundleIdsChanged(v);
}

void PreferencesStore::setAppearanceMode(const QString& v)
{
    m_appearanceMode = v;
    m_defaults.setString(QStringLiteral("appearanceMode"), v);
    emit appearanceModeChanged(v);
}

bool PreferencesStore::shouldHideContent(const QString& bundleId) const
{
    return m_globalPrivacyMode || m_privacyApps.contains(bundleId);
}

} // namespace bc
