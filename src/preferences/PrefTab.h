#pragma once
// The four tabs of the preferences window, in the order of the tab bar, with what each shows in
// the bar and how tall its content is. The raw value is the case name.

#include <QList>
#include <QString>
#include <optional>

namespace bc {

enum class PrefTab { general, storage, privacy, permissions };

QList<PrefTab> allPrefTabs();
QString rawValue(PrefTab tab);
// Exactly the four raw values give a tab; any other text gives none.
std::optional<PrefTab> prefTabFromRaw(const QString& raw);
// The tab bar's title: localised, except "Permissions", which reads the same in every language.
QString title(PrefTab tab);
// The tab bar's symbol name.
QString icon(PrefTab tab);
// Height of the tab's content area, and of the window showing it (content + tab bar + divider).
int contentHeight(PrefTab tab);
int windowHeight(PrefTab tab);

} // namespace bc
