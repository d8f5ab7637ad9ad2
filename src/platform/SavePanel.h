#pragma once
// Asks the user where to save a file. The desktop's form is a modal file dialog; tests put a
// fake in its place that answers from a script and records what was asked.
//
// The desktop's dialog tells files apart by their names only: it never opens a file it lists
// (no content sniffing, no previews). The archive's folder may be among those it shows, and a
// descriptor of ours on the archive or its companions would, once closed, drop the locks SQLite
// holds on them in this process.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace bc {

struct SaveRequest {
    QString title;
    QString proposedName; // file name offered in the name field
    QString directory;    // folder shown first; empty for the dialog's own choice
    QStringList nameFilters; // e.g. "SQLite database (*.db *.sqlite)"; empty for any file
    QString acceptLabel = {}; // the confirm button's text; empty for the dialog's own
    QString defaultSuffix = {}; // added (after a dot) to a typed name without any; e.g. "db"
};

// `path` with ".suffix" added when its file name has no dot at all (the rule of the desktop's
// dialog, so that the name it asked about replacing is the name written); unchanged otherwise.
QString withDefaultSuffix(const QString& path, const QString& suffix);

class SavePanel {
public:
    virtual ~SavePanel() = default;
    // The chosen path, or empty when the user cancelled. Blocks until answered (modal).
    virtual QString chooseSaveLocation(QWidget* parent, const SaveRequest& request) = 0;

    static SavePanel& shared();
    static void setShared(std::unique_ptr<SavePanel> instance);
};

class DesktopSavePanel final : public SavePanel {
public:
    QString chooseSaveLocation(QWidget* parent, const SaveRequest& request) override;
};

} // namespace bc
