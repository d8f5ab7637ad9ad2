/*
 * Copies the global privacy mode and the privacy app set out of the preferences.
 */
#include "export/ExportPrivacy.h"

#include "store/PreferencesStore.h"

namespace bc {

ExportPrivacy ExportPrivacy::of(const PreferencesStore& prefs)
{
    return { prefs.globalPrivacyMode(), prefs.privacyApps() };
}

} // namespace bc
