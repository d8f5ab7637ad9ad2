/*
 * Maps each HelpSection to its raw name, title key and symbol through one constant table, and
 * offers lookups in both directions. The table's rows must stay in the enum's order. entry()
 * indexes the table by the enum's numeric value, and allHelpSections returns table order as the
 * sidebar order.
 */
#include "help/HelpSection.h"

#include "platform/L10n.h"

#include <array>

namespace bc {

namespace {

struct Entry {
    HelpSection section;
    const char* raw;
    const char* titleKey;
    const char* icon;
};

// Row i must describe the case whose numeric value is i. The size 14 must equal the number of enum
// cases.
constexpr std::array<Entry, 14> entries { {
    { HelpSection::howItWorks, "howItWorks", "help.howItWorks.title", "bell.and.waves.left.and.right" },
    { HelpSection::theCofra, "theCofra", "help.cofra.title", "tray.full" },
    { HelpSection::searchFilter, "searchFilter", "help.search.title", "magnifyingglass" },
    { HelpSection::selectDelete, "selectDelete", "help.selectDelete.title", "checkmark.circle" },
    { HelpSection::exporting, "exporting", "help.exporting.title", "square.and.arrow.up" },
    { HelpSection::preferences, "preferences", "help.prefs.title", "gearshape" },
    { HelpSection::privacy, "privacy", "help.privacy.title", "lock.shield" },
    { HelpSection::menuBar, "menuBar", "help.menuBar.title", "menubar.rectangle" },
    { HelpSection::diagnostics, "diagnostics", "help.diagnostics.title", "antenna.radiowaves.left.and.right" },
    { HelpSection::iphone, "iphone", "help.iphone.title", "iphone.and.arrow.forward" },
    { HelpSection::macosSettings, "macosSettings", "help.macos.title", "switch.2" },
    { HelpSection::tips, "tips", "help.tips.title", "lightbulb" },
    { HelpSection::limitations, "limitations", "help.limitations.title", "exclamationmark.triangle" },
    { HelpSection::about, "about", "help.about.title", "info.circle" },
} };

// Precondition: section must be one of the enum's cases. The index is not checked against the
// array's size.
const Entry& entry(HelpSection section) { return entries[std::size_t(section)]; }

} // namespace

QList<HelpSection> allHelpSections()
{
    QList<HelpSection> out;
    for (const Entry& e : entries)
        out << e.section;
    return out;
}

// For example, HelpSection::macosSettings gives "macosSettings".
QString rawValue(HelpSection section) { return QString::fromLatin1(entry(section).raw); }

// A linear, case-sensitive search. "MacosSettings", an unknown name or an empty string all return
// nullopt.
std::optional<HelpSection> helpSectionFromRaw(const QString& raw)
{
    for (const Entry& e : entries)
        if (raw == QLatin1String(e.raw))
            return e.section;
    return std::nullopt;
}

// The same key is used for the sidebar title and by each page's addTitle.
QString titleKey(HelpSection section) { return QString::fromLatin1(entry(section).titleKey); }

// Not cached: each call asks L10n again, so the result follows the current language.
QString title(HelpSection section) { return L10n::text(titleKey(section)); }

QString icon(HelpSection section) { return QString::fromLatin1(entry(section).icon); }

} // namespace bc
