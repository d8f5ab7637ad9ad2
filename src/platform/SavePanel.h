#pragma once
// Asks the user where to save a file. The desktop's form is a modal file dialog; tests put a
// fake in its place that answers from a script and records what was asked.
//
// The desktop's dialog tells files apart by their names only: it never opens a file it lists
// (no content sniffing, no previews). The archive's folder may be among those it shows, and a
// descriptor of ours on the archive or its companions would, once closed, drop the locks SQLite
// holds on them in this process.

#include "platform/PrivateFile.h"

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

// A save panel's answer once checked: the file to write, or why there is none.
struct SaveChoice {
    // The program's own file the choice named, if any (see OwnFile).
    using Refusal = OwnFile;
    QString path; // the file to write; empty when the user cancelled or the choice was refused
    Refusal refusal = Refusal::none;

    bool isRefused() const { return refusal != Refusal::none; }
};

class SavePanel {
public:
    virtual ~SavePanel() = default;

    // Asks the user where to save (modal; blocks until answered) and checks the answer: the
    // request's default suffix is added to a name without any, and a choice that names one of
    // the program's own files - under any name: links, "..", a hard link - comes back refused,
    // with no path. Every destination the user chooses comes through here.
    SaveChoice choose(QWidget* parent, const SaveRequest& request);

    // Which of the program's own files `path` names, if any: the rule every writer of a chosen
    // file applies again when it writes (PrivateFile::ownFileNamedBy). Tells by path and file
    // status only; never opens a file.
    static SaveChoice::Refusal refusalFor(const QString& path);

    static SavePanel& shared();
    static void setShared(std::unique_ptr<SavePanel> instance);

protected:
    // The panel itself: the chosen path as the user gave it, or empty when cancelled.
    virtual QString chooseSaveLocation(QWidget* parent, const SaveRequest& request) = 0;
};

class DesktopSavePanel final : public SavePanel {
public:
    QString chooseSaveLocation(QWidget* parent, const SaveRequest& request) override;
};

} // namespace bc
