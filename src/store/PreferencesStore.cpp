/*
 * Reads every setting once, at construction, into a field and answers from that field; later
 * changes to the settings file are not read back here. Each setter goes through assign, which
 * updates the field, clears the key's ignored note, writes the key and emits the matching signal.
 * The two deleting settings are read through readDeleting, which notes a malformed stored value
 * instead of turning it into a number.
 */
#include "store/PreferencesStore.h"

#include "platform/Shared.h"
#include "platform/UserDefaults.h"
#include "store/SettingsKeys.h"

namespace bc {

template <class T, class Signal>
void PreferencesStore::assign(T& field, const T& value, const settings::Key<T>& key, Signal changed)
{
    // Dropping the key from m_ignoredKeys means ignoredKeys stops reporting it once a value is
    // chosen; the following write replaces the malformed stored value. The signal fires even when
    // the value is unchanged.
    field = value;
    m_ignoredKeys.removeAll(QString(key.name));
    settings::write(m_defaults, key, value);
    emit(this->*changed)(value);
}

PreferencesStore::PreferencesStore(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    // readDeleting appends to m_ignoredKeys, so retentionDays is listed before otpRetentionHours
    // when both are malformed.
    m_retentionDays = readDeleting(settings::retentionDays);
    m_globalPrivacyMode = settings::read(defaults, settings::globalPrivacyMode);
    m_privacyApps = settings::read(defaults, settings::privacyApps);
    m_launchLoginPromptSuppressed = settings::read(defaults, settings::launchLoginPromptSuppressed);
    m_hasSeenPrivacyNotice = settings::read(defaults, settings::hasSeenPrivacyNotice);
    m_hasAcceptedEULA = settings::read(defaults, settings::hasAcceptedEULA);
    m_hasSeenOnboarding = settings::read(defaults, settings::hasSeenOnboarding);
    m_otpRetentionHours = readDeleting(settings::otpRetentionHours);
    m_excludedBundleIds = settings::read(defaults, settings::excludedBundleIds);
    m_appearanceMode = settings::read(defaults, settings::appearanceMode);
}

qint64 PreferencesStore::readDeleting(const settings::Key<qint64>& key)
{
    // An absent key yields the fallback without a note; a stored 3.5 or "7" yields nothing, so the
    // key is noted and reads as 0.
    if (const std::optional<qint64> value = settings::readWholeNumber(m_defaults, key))
        return *value;
    m_ignoredKeys << QString(key.name);
    return key.fallback;
}

PreferencesStore& PreferencesStore::shared()
{
    // Built on first use over the standard settings.
    return SharedInstance<PreferencesStore>::get([] { return std::make_unique<PreferencesStore>(UserDefaults::standard()); });
}

void PreferencesStore::setRetentionDays(qint64 v)
{
    assign(m_retentionDays, v, settings::retentionDays, &PreferencesStore::retentionDaysChanged);
}

void PreferencesStore::setGlobalPrivacyMode(bool v)
{
    assign(m_globalPrivacyMode, v, settings::globalPrivacyMode, &PreferencesStore::globalPrivacyModeChanged);
}

void PreferencesStore::setPrivacyApps(const QSet<QString>& v)
{
    assign(m_privacyApps, v, settings::privacyApps, &PreferencesStore::privacyAppsChanged);
}

void PreferencesStore::setLaunchLoginPromptSuppressed(bool v)
{
    assign(m_launchLoginPromptSuppressed, v, settings::launchLoginPromptSuppressed, &PreferencesStore::launchLoginPromptSuppressedChanged);
}

void PreferencesStore::setHasSeenPrivacyNotice(bool v)
{
    assign(m_hasSeenPrivacyNotice, v, settings::hasSeenPrivacyNotice, &PreferencesStore::hasSeenPrivacyNoticeChanged);
}

void PreferencesStore::setHasAcceptedEULA(bool v)
{
    assign(m_hasAcceptedEULA, v, settings::hasAcceptedEULA, &PreferencesStore::hasAcceptedEULAChanged);
}

void PreferencesStore::setHasSeenOnboarding(bool v)
{
    assign(m_hasSeenOnboarding, v, settings::hasSeenOnboarding, &PreferencesStore::hasSeenOnboardingChanged);
}

void PreferencesStore::setOtpRetentionHours(qint64 v)
{
    assign(m_otpRetentionHours, v, settings::otpRetentionHours, &PreferencesStore::otpRetentionHoursChanged);
}

void PreferencesStore::setExcludedBundleIds(const QSet<QString>& v)
{
    assign(m_excludedBundleIds, v, settings::excludedBundleIds, &PreferencesStore::excludedBundleIdsChanged);
}

void PreferencesStore::setAppearanceMode(const QString& v)
{
    assign(m_appearanceMode, v, settings::appearanceMode, &PreferencesStore::appearanceModeChanged);
}

bool PreferencesStore::shouldHideContent(const QString& bundleId) const
{
    // Global privacy mode hides every app whatever the list holds; otherwise only the bundle ids
    // in privacyApps are hidden.
    return m_globalPrivacyMode || m_privacyApps.contains(bundleId);
}

} // namespace bc
