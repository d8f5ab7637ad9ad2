#pragma once
// The program's own files and folders are the user's alone: folders 0700, files 0600. Files and
// folders of someone else (another account, or root after a run with sudo) are left as they are.

#include <QString>

namespace bc::privateFiles {

// True when the path exists and belongs to the user running the program.
bool ownedByUser(const QString& path);

// Creates the folder and every missing parent with mode 0700. An existing folder of the user's
// loses its group and other permissions; the owner's own are kept, so a folder the user made
// read-only stays read-only. True when the folder exists afterwards.
bool makeFolder(const QString& path);

// Sets the mode of a file of the user's; false when there is none or it is someone else's.
bool setMode(const QString& path, unsigned mode);

} // namespace bc::privateFiles
