#pragma once
// What the previous version of the program wrote, kept in tests/capture/fixtures/previous-version
// (made by the make-fixture script there): the source databases it read (home/), the archive it
// wrote (data/) and its settings with the read positions it saved (config/).

#include <QDateTime>
#include <QString>

namespace bctest {

// The fixture's folder in the source tree. Tests only read it.
QString previousVersionFixtureDir();

// Copies the fixture into the test's folders: home/ into $HOME, data/ into $XDG_DATA_HOME and
// config/ into $XDG_CONFIG_HOME, every file 0600 and every folder made 0700, as the program makes
// its own. Call it before anything opens the archive or the settings. Returns when the fixture's
// source databases were written (every date in them is relative to that moment); an invalid time,
// and a failure of the test, when the fixture could not be copied.
QDateTime installPreviousVersionFixture();

} // namespace bctest
