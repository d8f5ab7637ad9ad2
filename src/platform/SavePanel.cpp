#include "platform/SavePanel.h"

#include "platform/Shared.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace bc {

namespace {

// Icons and type names from the name and kind of a file alone. The stock provider asks the MIME
// database with the file's content (it opens and reads any file whose name says nothing: the
// archive, its -wal and -shm), and a platform theme may do the same for its icons.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }

    QString type(const QFileInfo& info) const override
    {
        // Folders, drives, links and the like are told from the file's status, never its content.
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }
};

} // namespace

QString withDefaultSuffix(const QString& path, const QString& suffix)
{
    if (path.isEmpty() || suffix.isEmpty() || QFileInfo(path).fileName().contains(u'.'))
        return path;
    return path + u'.' + suffix;
}

SaveChoice::Refusal SavePanel::refusalFor(const QString& path)
{
    return PrivateFile::ownFileNamedBy(path);
}

SaveChoice SavePanel::choose(QWidget* parent, const SaveRequest& request)
{
    SaveChoice choice;
    const QString path = withDefaultSuffix(chooseSaveLocation(parent, request), request.defaultSuffix);
    choice.refusal = refusalFor(path);
    if (!choice.isRefused())
        choice.path = path;
    return choice;
}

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
    // The icon provider is in place before the dialog is sent to any folder of ours (made with
    // none, it looks only at its start folder's path). Qt's own dialog, not the platform's: a
    // platform dialog guesses types from content and draws previews.
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, request.title);
    dialog.setIconProvider(&icons);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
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
