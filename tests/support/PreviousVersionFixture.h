#pragma once
// Archives that earlier versions of the program really wrote, kept in tests/capture/fixtures/
// (made by the make-fixtures script there; each folder's README says what it holds). A fixture's
// folder holds the source databases that version read (home/), the archive it wrote (data/), its
// settings with the read positions it saved (config/) and the time its sources were dated from
// (made-at):
//
//   previous-version          4a26667 at its first start
//   previous-version-emptied  4a26667 at its first start, then its "Delete All"
//   forgetting-version        0524593: a launch that kept a week, a deletion of an undated note,
//                             and a launch that kept everything, with older notes in the sources

#include <QDateTime>
#include <QString>

namespace bctest {

// The names of the fixtures' folders.
inline constexpr QLatin1String kPreviousVersionFixture { "previous-version" };
inline constexpr QLatin1String kPreviousVersionEmptiedFixture { "previous-version-emptied" };
inline constexpr QLatin1String kForgettingVersionFixture { "forgetting-version" };

// A fixture's folder in the source tree, by its name. Tests only read it.
QString archiveFixtureDir(const QString& name);
// That of previous-version.
QString previousVersionFixtureDir();

// Copies the fixture of that name into the test's folders: home/ into $HOME, data/ into
// $XDG_DATA_HOME and config/ into $XDG_CONFIG_HOME, every file 0600 and every folder made 0700,
// as the program makes its own. Call it before anything opens the archive or the settings.
// Returns when the fixture's source databases were written (every date in them is relative to
// that moment); an invalid time, and a failure of the test, when the fixture could not be copied.
QDateTime installArchiveFixture(const QString& name);
// installArchiveFixture() of previous-version.
QDateTime installPreviousVersionFixture();

} // namespace bctest
