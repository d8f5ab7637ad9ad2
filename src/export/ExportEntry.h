#pragma once
// How other windows open the export: the sheet over one of their windows, for exactly the
// notifications they hand over, held by a handle that the opener closes.

#include "store/CapturedNotification.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

namespace bc {

class ExportOptionsSheet;

// An open export sheet; empty once it is closed or gone.
class ExportSheetHandle {
public:
    ExportSheetHandle() = default;

    explicit operator bool() const { return !m_sheet.isNull(); }
    // The sheet itself, or null.
    ExportOptionsSheet* sheet() const;
    // Hides the sheet and deletes it in a later turn of the event loop.
    void close();
    // Deletes the sheet now (its opener is going away).
    void destroy();

private:
    friend ExportSheetHandle openExportSheet(QList<CapturedNotification>, std::function<void()>, QWidget*);
    QPointer<QDialog> m_sheet;
};

// Opens the sheet window-modal over `parent`, which owns it. onDismiss runs when the user
// dismisses it (Escape, Cancel, the close button, the end of a successful export); the opener
// then closes it through the handle, not inside the call.
ExportSheetHandle openExportSheet(
    QList<CapturedNotification> notifications, std::function<void()> onDismiss, QWidget* parent);

} // namespace bc
