#pragma once
// Every key this program reads or writes in the user's settings, with the kind of value it holds
// and what it reads as while it is absent. The key strings are the names in the settings file:
// never change one.

#include "platform/UserDefaults.h"

#include <QLatin1StringView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace bc::settings {

template <class T>
struct Key {
    QLatin1StringView name;
    T fallback;
};

// The user's preferences (PreferencesStore).
// Settings that delete rows (retentionDays, otpRetentionHours) are read with readWholeNumber: a
// value guessed from a text or a bool would delete what the user keeps.
inline const Key<qint64> retentionDays { QLatin1StringView("retentionDays"), 0 };
inline const Key<bool> globalPrivacyMode { QLatin1StringView("globalPrivacyMode"), false };
inline const Key<QSet<QString>> privacyApps { QLatin1StringView("privacyApps"), {} };
inline const Key<bool> launchLoginPromptSuppressed { QLatin1StringView("launchLoginPromptSuppressed"), false };
inline const Key<bool> hasSeenPrivacyNotice { QLatin1StringView("hasSeenPrivacyNotice"), false };
inline const Key<bool> hasAcceptedEULA { QLatin1StringView("hasAcceptedEULA"), false };
inline const Key<bool> hasSeenOnboarding { QLatin1StringView("hasSeenOnboarding"), false };
inline const Key<qint64> otpRetentionHours { QLatin1StringView("otpRetentionHours"), 0 };
// Apps whose notifications are not captured; capture reads them through ExcludedBundleIds.
inline const Key<QSet<QString>> excludedBundleIds { QLatin1StringView("excludedBundleIds"), {} };
inline const Key<QString> appearanceMode { QLatin1StringView("appearanceMode"), QStringLiteral("auto") };

// Read positions in the system's notification databases (CofraStore, capture).
inline const Key<qint64> lastSeenUsernotedRecId { QLatin1StringView("lastSeenUsernotedRecId"), 0 };
inline const Key<QList<qint64>> lastSeenUsernotedRecIds { QLatin1StringView("lastSeenUsernotedRecIds"), {} };
inline const Key<double> lastSeenUsernotedTimestamp { QLatin1StringView("lastSeenUsernotedTimestamp"), 0 };
inline const Key<qint64> lastSeenSystemNoteId { QLatin1StringView("lastSeenSystemNoteId"), 0 };
// The keys of the records at the two id cursors above, always written together with their id (see
// IdCursor); absent or empty: not known, and the next read checks the cursor from the start.
inline const Key<QString> lastSeenUsernotedRecKey { QLatin1StringView("lastSeenUsernotedRecKey"), {} };
inline const Key<QString> lastSeenSystemNoteKey { QLatin1StringView("lastSeenSystemNoteKey"), {} };

// The application shell.
inline const Key<bool> fdaSkipped { QLatin1StringView("fdaSkipped"), false };
inline const Key<bool> quitAlwaysKeepsWindows { QLatin1StringView("NSQuitAlwaysKeepsWindows"), false };
// "x y width height" of the main window when it last closed.
inline const Key<QString> mainWindowFrame { QLatin1StringView("NSWindow Frame MainWindow"), {} };
inline const Key<qint64> menuBarLastSeenCount { QLatin1StringView("menuBarLastSeenCount"), 0 };

// Typed readings: the key's fallback while it is absent; a value of another kind reads as the
// settings' own typed getter reads it (strings and lists: the fallback).
inline bool read(const UserDefaults& d, const Key<bool>& k) { return d.contains(k.name) ? d.boolean(k.name) : k.fallback; }
inline qint64 read(const UserDefaults& d, const Key<qint64>& k) { return d.contains(k.name) ? d.integer(k.name) : k.fallback; }
inline double read(const UserDefaults& d, const Key<double>& k)
{
    return d.contains(k.name) ? d.doubleValue(k.name) : k.fallback;
}
inline QString read(const UserDefaults& d, const Key<QString>& k) { return d.string(k.name).value_or(k.fallback); }
inline QSet<QString> read(const UserDefaults& d, const Key<QSet<QString>>& k)
{
    const std::optional<QStringList> list = d.stringArray(k.name);
    return list ? QSet<QString>(list->begin(), list->end()) : k.fallback;
}
inline QList<qint64> read(const UserDefaults& d, const Key<QList<qint64>>& k) { return d.integerArray(k.name).value_or(k.fallback); }
// Strictly: the stored number when it is whole, the fallback while the key is absent, and nothing
// for any other value (a text, a bool, a fraction, null, a list), which then counts as absent.
inline std::optional<qint64> readWholeNumber(const UserDefaults& d, const Key<qint64>& k)
{
    return d.contains(k.name) ? d.exactInteger(k.name) : std::optional<qint64>(k.fallback);
}

inline void write(UserDefaults& d, const Key<bool>& k, bool v) { d.setBool(k.name, v); }
inline void write(UserDefaults& d, const Key<qint64>& k, qint64 v) { d.setInteger(k.name, v); }
inline void write(UserDefaults& d, const Key<double>& k, double v) { d.setDouble(k.name, v); }
inline void write(UserDefaults& d, const Key<QString>& k, const QString& v) { d.setString(k.name, v); }
inline void write(UserDefaults& d, const Key<QSet<QString>>& k, const QSet<QString>& v)
{
    d.setStringArray(k.name, QStringList(v.begin(), v.end()));
}
inline void write(UserDefaults& d, const Key<QList<qint64>>& k, const QList<qint64>& v) { d.setIntegerArray(k.name, v); }

} // namespace bc::settings
