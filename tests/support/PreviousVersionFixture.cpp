/*
 * Copies a stored archive fixture into the test's home and XDG folders. installArchiveFixture
 * checks that the fixture folder holds a made-at file, then copies its home, data and config trees
 * with copyTree. copyTree walks every file, hidden ones included, and recreates each one below the
 * target through makePrivateFolder and copyPrivate. Last, made-at is read as seconds since the
 * epoch; any failed step records a test failure and returns an invalid QDateTime.
 */
#include "support/PreviousVersionFixture.h"

#include "support/TestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace bctest {

namespace {

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Folders also need the owner's execute bit to be entered, so they get 0700 where files get 0600.
constexpr QFileDevice::Permissions kPrivateFolder = kPrivateFile | QFileDevice::ExeOwner;

// Makes a folder and those above it that are missing, each 0700; false when one cannot be made.
bool makePrivateFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    // Parents are made first, so each mkdir only makes one level. The parent != path check ends
    // the recursion at "/", whose absolute path is itself.
    return parent != path && makePrivateFolder(parent) && QDir().mkdir(path, kPrivateFolder);
}

// Copies a file into a new one that is 0600 from the start; false when it cannot.
bool copyPrivate(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    // NewOnly makes the open fail when the target already exists, so a fixture never overwrites a
    // file the test already has. The permissions are applied as the file is created.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
        return false;
    const QByteArray bytes = in.readAll();
    return out.write(bytes) == bytes.size() && out.flush();
}

// Copies every file under `from` to the same place under `to`; false when one could not be.
bool copyTree(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir() || to.isEmpty())
        return false;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        const QString source = it.next();
        // relativeFilePath keeps the layout below the tree, so from/a/b.db lands at to/a/b.db.
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (!makePrivateFolder(QFileInfo(target).absolutePath()) || !copyPrivate(source, target)) {
            ADD_FAILURE() << "could not copy " << source.toStdString() << " to " << target.toStdString();
            return false;
        }
        any = true;
    }
    // A tree without any file counts as a failure, so a fixture whose part is empty is reported.
    return any;
}

} // namespace

QString archiveFixtureDir(const QString& name)
{
    return sourceDir() + QStringLiteral("/tests/capture/fixtures/") + name;
}

QString previousVersionFixtureDir() { return archiveFixtureDir(kPreviousVersionFixture); }

QDateTime installPreviousVersionFixture() { return installArchiveFixture(kPreviousVersionFixture); }

QDateTime installArchiveFixture(const QString& name)
{
    const QString fixture = archiveFixtureDir(name);
    // A name holding '/' could lead out of the fixtures folder. A folder without made-at is not
    // taken as a fixture.
    if (name.isEmpty() || name.contains(u'/') || !QFileInfo::exists(fixture + QStringLiteral("/made-at"))) {
        ADD_FAILURE() << "there is no archive fixture named \"" << name.toStdString() << "\" in "
                      << QFileInfo(fixture).absolutePath().toStdString();
        return {};
    }
    const struct {
        const char* part;
        QString target;
    } parts[] = {
        { "home", QDir::homePath() },
        { "data", qEnvironmentVariable("XDG_DATA_HOME") },
        { "config", qEnvironmentVariable("XDG_CONFIG_HOME") },
    };
    // The parts are copied in this order and the loop stops at the first that fails; parts copied
    // before it stay in place.
    for (const auto& [part, target] : parts) {
        if (!copyTree(fixture + u'/' + QLatin1String(part), target)) {
            ADD_FAILURE() << "the fixture " << name.toStdString() << "'s " << part << "/ was not installed into "
                          << target.toStdString();
            return {};
        }
    }
    bool ok = false;
    // made-at holds decimal seconds. trimmed() drops a trailing newline, so "12345\n" gives 12345.
    const qint64 madeAt = fileBytes(fixture + QStringLiteral("/made-at")).trimmed().toLongLong(&ok);
    if (!ok) {
        ADD_FAILURE() << "the fixture " << name.toStdString() << " has no made-at time";
        return {};
    }
    return QDateTime::fromSecsSinceEpoch(madeAt);
}

} // namespace bctest
