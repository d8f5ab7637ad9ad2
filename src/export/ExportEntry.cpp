/*
 * Opens the export sheet with the opener's dismiss callback and keeps it in a guarded pointer, so
 * the handle reads empty once the sheet is deleted, whoever deletes it.
 */
#include "export/ExportEntry.h"

#include "export/ExportOptionsSheet.h"

namespace bc {

ExportOptionsSheet* ExportSheetHandle::sheet() const { return static_cast<ExportOptionsSheet*>(m_sheet.data()); }

void ExportSheetHandle::close()
{
    // Cleared first, so a second close or destroy finds null and does nothing.
    QDialog* sheet = m_sheet;
    m_sheet = nullptr;
    if (sheet) {
        sheet->hide();
        sheet->deleteLater();
    }
}

void ExportSheetHandle::destroy()
{
    QDialog* sheet = m_sheet;
    m_sheet = nullptr;
    delete sheet;
}

ExportSheetHandle openExportSheet(
    QList<CapturedNotification> notifications, std::function<void()> onDismiss, QWidget* parent)
{
    ExportSheetHandle handle;
    auto* sheet = new ExportOptionsSheet(std::move(notifications), std::move(onDismiss), parent);
    handle.m_sheet = sheet;
    sheet->open();
    return handle;
}

} // namespace bc
