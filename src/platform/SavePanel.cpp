#include "platform/SavePanel.h"

#include "platform/Shared.h"

#include <QDir>
#include <QFileDialog>

namespace bc {

SavePanel& SavePanel::shared()
{
    return SharedInstance<SavePanel>::get([] { return std::make_unique<DesktopSavePanel>(); });
}

void SavePanel::setShared(std::unique_ptr<SavePanel> instance)
{
    SharedInstance<SavePanel>::set(std::move(instance));
}

QString DesktopSavePanel::chooseSaveLocation(QWidget* parent, const SaveRequest& request)
{
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, false);
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    if (!request.acceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    dialog.setDirectory(request.directory.isEmpty() ? QDir::homePath() : request.directory);
    dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace bc
