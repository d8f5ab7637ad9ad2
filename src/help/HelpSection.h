#pragma once
// The sections of the help window, in the order of its sidebar, with their titles and symbols.

#include <QList>
#include <QString>
#include <optional>

namespace bc {

enum class HelpSection {
    howItWorks,
    theCofra,
    searchFilter,
    selectDelete,
    exporting,
    preferences,
    privacy,
    menuBar,
    diagnostics,
    iphone,
    macosSettings,
    tips,
    limitations,
    about,
};

// All sections in sidebar order.
QList<HelpSection> allHelpSections();
// The case name ("macosSettings").
QString rawValue(HelpSection section);
// The section whose case name is exactly `raw`, letter case included.
std::optional<HelpSection> helpSectionFromRaw(const QString& raw);
// The key of the sidebar title, which is also the key of the page's title.
QString titleKey(HelpSection section);
// The sidebar title in the user's language, looked up on each call.
QString title(HelpSection section);
// The sidebar symbol.
QString icon(HelpSection section);

} // namespace bc
