#pragma once
// The two privacy settings an export masks by, taken together on the main thread when the user
// presses Export and handed to the writer with the list: the writer runs on a worker thread and
// must not read the settings, which the main thread owns and may change meanwhile.

#include <QSet>
#include <QString>

namespace bc {

class PreferencesStore;

struct ExportPrivacy {
    bool globalPrivacyMode = false;
    QSet<QString> privacyApps;

    // The settings as they are now (main thread).
    static ExportPrivacy of(const PreferencesStore& prefs);

    // Whether a notification of that app has its title and body hidden.
    bool hides(const QString& bundleId) const { return globalPrivacyMode || privacyApps.contains(bundleId); }
    // Whether a writer puts "[hidden]" in place of title and body: hidden content, not confirmed
    // for export in clear.
    bool masks(const QString& bundleId, bool includePrivate) const { return !includePrivate && hides(bundleId); }

    // The text that stands for a masked title or body.
    static QString hiddenText() { return QStringLiteral("[hidden]"); }
};

} // namespace bc
