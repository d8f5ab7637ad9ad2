/*
 * Maps each preferences tab to its raw string, tab-bar title, symbol name and heights. allPrefTabs
 * lists the tabs in enum order, so a tab's position in that list equals int(tab).
 */
#include "preferences/PrefTab.h"

#include "platform/L10n.h"

namespace bc {

namespace {
// The tab bar and the divider under it.
constexpr int kChromeHeight = 53;
} // namespace

QList<PrefTab> allPrefTabs() { return { PrefTab::general, PrefTab::storage, PrefTab::privacy, PrefTab::permissions }; }

QString rawValue(PrefTab tab)
{
    switch (tab) {
    case PrefTab::general: return QStringLiteral("general");
    case PrefTab::storage: return QStringLiteral("storage");
    case PrefTab::privacy: return QStringLiteral("privacy");
    case PrefTab::permissions: return QStringLiteral("permissions");
    }
    return {};
}

std::optional<PrefTab> prefTabFromRaw(const QString& raw)
{
    // A linear search over the four raw values. QString comparison is case-sensitive, so "General"
    // gives no tab.
    for (PrefTab tab : allPrefTabs())
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

QString title(PrefTab tab)
{
    switch (tab) {
    case PrefTab::general: return L10n::text(QStringLiteral("prefs.tab.general"));
    case PrefTab::storage: return L10n::text(QStringLiteral("prefs.tab.storage"));
    case PrefTab::privacy: return L10n::text(QStringLiteral("prefs.tab.privacy"));
    case PrefTab::permissions: return QStringLiteral("Permissions");
    }
    return {};
}

QString icon(PrefTab tab)
{
    switch (tab) {
    case PrefTab::general: return QStringLiteral("gearshape");
    case PrefTab::storage: return QStringLiteral("cylinder");
    case PrefTab::privacy: return QStringLiteral("lock.shield");
    case PrefTab::permissions: return QStringLiteral("hand.raised.fill");
    }
    return {};
}

int contentHeight(PrefTab tab)
{
    switch (tab) {
    case PrefTab::general: return 480;
    case PrefTab::storage: return 280;
    case PrefTab::privacy: return 380;
    case PrefTab::permissions: return 260;
    }
    // A value outside the enum falls back to the general tab's height.
    return 480;
}

// With kChromeHeight at 53, the permissions tab gives a window of 260 + 53 = 313.
int windowHeight(PrefTab tab) { return contentHeight(tab) + kChromeHeight; }

} // namespace bc
