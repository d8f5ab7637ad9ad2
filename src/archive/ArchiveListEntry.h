#pragma once
// One line of the archive list as the list shows it: a section header, a notification row or
// the load-older button. ArchiveWindowState builds the headers and rows; the list's adapter holds
// them as they are and the delegate paints them.

#include "store/CapturedNotification.h"

#include <QList>
#include <QString>

namespace bc {

struct ArchiveListEntry {
    enum class Kind { row, header, loadOlder };
    Kind kind = Kind::row;

    // Row: the notification and whether its time column shows the date. Other entries hold a
    // notification with a null id (drawing a new id for each would cost a system call).
    CapturedNotification notif { QUuid() };
    bool showDate = true;

    // Header: the group's key (also set on the rows of the section), title (app name or full
    // date), item and selected counts, whether it is collapsed, and the app it shows the icon of.
    QString groupKey;
    QString title;
    int count = 0;
    int selectedCount = 0;
    bool collapsed = false;
    bool hasIcon = false; // app sections show the app's icon
    QString bundleId;
    QString appName;
    QList<CapturedNotification> items; // the whole group, also when collapsed
    int headerRow = -1; // row of this entry's section header, -1 outside sections
};

} // namespace bc

Q_DECLARE_TYPEINFO(bc::ArchiveListEntry, Q_RELOCATABLE_TYPE);
