#pragma once
// The user's ten settings, each kept in the settings file under the key of the same name
// (store/SettingsKeys.h).
// Every assignment writes the key, then announces the change, before it returns (also when the
// value is unchanged).

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace bc {

class UserDefaults;
namespace settings {
template <class T>
struct Key;
}

class PreferencesStore : public QObject {
    Q_OBJECT
public:
    explicit PreferencesStore(UserDefaults& defaults, QObject* parent = nullptr);
    static PreferencesStore& shared();

    qint64 retentionDays() const { return m_retentionDays; }
    bool globalPrivacyMode() const { return m_globalPrivacyMode; }
    QSet<QString> privacyApps() const { return m_privacyApps; }
    bool launchLoginPromptSuppressed() const { return m_launchLoginPromptSuppressed; }
    bool hasSeenPrivacyNotice() const { return m_hasSeenPrivacyNotice; }
    bool hasAcceptedEULA() const { return m_hasAcceptedEULA; }
    bool hasSeenOnboarding() const { return m_hasSeenOnboarding; }
    qint64 otpRetentionHours() const { return m_otpRetentionHours; }
    QSet<QString> excludedBundleIds() const { return m_excludedBundleIds; }
    QString appearanceMode() const { return m_appearanceMode; }

    void setRetentionDays(qint64 v);
    void setGlobalPrivacyMode(bool v);
    void setPrivacyApps(const QSet<QString>& v);
    void setLaunchLoginPromptSuppressed(bool v);
    void setHasSeenPrivacyNotice(bool v);
    void setHasAcceptedEULA(bool v);
    void setHasSeenOnboarding(bool v);
    void setOtpRetentionHours(qint64 v);
    void setExcludedBundleIds(const QSet<QString>& v);
    void setAppearanceMode(const QString& v);

    // True when privacy mode is on, or the app's content is hidden on its own.
    bool shouldHideContent(const QString& bundleId) const;

    UserDefaults& defaults() const { return m_defaults; }
    // The settings that delete (retentionDays, otpRetentionHours) whose stored value was no whole
    // number when they were read: each counts as absent (0, nothing deleted). Left in the file as
    // it is until the setting is chosen again.
    const QStringList& ignoredKeys() const { return m_ignoredKeys; }

signals:
    void retentionDaysChanged(qint64);
    void globalPrivacyModeChanged(bool);
    void privacyAppsChanged(const QSet<QString>&);
    void launchLoginPromptSuppressedChanged(bool);
    void hasSeenPrivacyNoticeChanged(bool);
    void hasAcceptedEULAChanged(bool);
    void hasSeenOnboardingChanged(bool);
    void otpRetentionHoursChanged(qint64);
    void excludedBundleIdsChanged(const QSet<QString>&);
    void appearanceModeChanged(const QString&);

private:
    // Stores the value, writes its key, then announces the change.
    template <class T, class Signal>
    void assign(T& field, const T& value, const settings::Key<T>& key, Signal changed);

    // A setting that deletes, read strictly; a value that is no whole number is noted in
    // m_ignoredKeys and reads as the key's fallback.
    qint64 readDeleting(const settings::Key<qint64>& key);

    UserDefaults& m_defaults;
    QStringList m_ignoredKeys;
    qint64 m_retentionDays = 0;
    bool m_globalPrivacyMode = false;
    QSet<QString> m_privacyApps;
    bool m_launchLoginPromptSuppressed = false;
    bool m_hasSeenPrivacyNotice = false;
    bool m_hasAcceptedEULA = false;
    bool m_hasSeenOnboarding = false;
    qint64 m_otpRetentionHours = 0;
    QSet<QString> m_excludedBundleIds;
    QString m_appearanceMode;
};

} // namespace bc
