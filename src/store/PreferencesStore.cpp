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

void write(UserDefaults& d, const QString& key, qint64 v) { d.setInteger(key, v); }
void write(UserDefaults& d, const QString& key, bool v) { d.setBool(key, v); }
void write(UserDefaults& d, const QString& key, const QString& v) { d.setString(key, v); }
void write(UserDefaults& d, const QString& key, const QSet<QString>& v)
{
    d.setStringArray(key, QStringList(v.begin(), v.end()));
}
} // namespace

template <class T, class Signal>
void PreferencesStore::assign(T& field, const T& value, const QString& key, Signal changed)
{
    field = value;
    write(m_defaults, key, value);
    emit(this->*changed)(value);
}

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
    assign(m_retentionDays, v, QStringLiteral("retentionDays"), &PreferencesStore::retentionDaysChanged);
}

void PreferencesStore::setGlobalPrivacyMode(bool v)
{
    assign(m_globalPrivacyMode, v, QStringLiteral("globalPrivacyMode"), &PreferencesStore::globalPrivacyModeChanged);
}

void PreferencesStore::setPrivacyApps(const QSet<QString>& v)
{
    assign(m_privacyApps, v, QStringLiteral("privacyApps"), &PreferencesStore::privacyAppsChanged);
}

void PreferencesStore::setLaunchLoginPromptSuppressed(bool v)
{
    assign(m_launchLoginPromptSuppressed, v, QStringLiteral("launchLoginPromptSuppressed"), &PreferencesStore::launchLoginPromptSuppressedChanged);
}

void PreferencesStore::setHasSeenPrivacyNotice(bool v)
{
    assign(m_hasSeenPrivacyNotice, v, QStringLiteral("hasSeenPrivacyNotice"), &PreferencesStore::hasSeenPrivacyNoticeChanged);
}

void PreferencesStore::setHasAcceptedEULA(bool v)
{
    assign(m_hasAcceptedEULA, v, QStringLiteral("hasAcceptedEULA"), &PreferencesStore::hasAcceptedEULAChanged);
}

void PreferencesStore::setHasSeenOnboarding(bool v)
{
    assign(m_hasSeenOnboarding, v, QStringLiteral("hasSeenOnboarding"), &PreferencesStore::hasSeenOnboardingChanged);
}

void PreferencesStore::setOtpRetentionHours(qint64 v)
{
    assign(m_otpRetentionHours, v, QStringLiteral("otpRetentionHours"), &PreferencesStore::otpRetentionHoursChanged);
}

void PreferencesStore::setExcludedBundleIds(const QSet<QString>& v)
{
    assign(m_excludedBundleIds, v, QStringLiteral("excludedBundleIds"), &PreferencesStore::excludedBundleIdsChanged);
}

void PreferencesStore::setAppearanceMode(const QString& v)
{
    assign(m_appearanceMode, v, QStringLiteral("appearanceMode"), &PreferencesStore::appearanceModeChanged);
}

bool PreferencesStore::shouldHideContent(const QString& bundleId) const
{
    return m_globalPrivacyMode || m_privacyApps.contains(bundleId);
}

} // namespace bc
