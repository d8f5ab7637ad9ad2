#include "platform/PrivateFile.h"

#include "platform/Paths.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bc {

PrivateFile::PrivateFile(QString destination, Name name)
    : m_destination(std::move(destination)), m_name(name)
{
}

PrivateFile::~PrivateFile() { discard(); }

bool PrivateFile::fail(int err)
{
    m_error = QString::fromLocal8Bit(std::strerror(err));
    return false;
}

bool PrivateFile::refused()
{
    if (m_name != Name::chosen)
        return false;
    m_refusal = ownFileNamedBy(m_destination, m_sourceDatabase);
    switch (m_refusal) {
    case OwnFile::none:
        return false;
    case OwnFile::archive:
        m_error = QStringLiteral("%1 is the archive database or one of its companion files").arg(m_destination);
        break;
    case OwnFile::settings:
        m_error = QStringLiteral("%1 is the settings file").arg(m_destination);
        break;
    }
    return true;
}

OwnFile PrivateFile::ownFileNamedBy(const QString& path, const QString& sourceDatabase)
{
    if (path.isEmpty())
        return OwnFile::none;
    if (paths::isDatabaseFile(paths::archiveDatabase(), path)
        || (!sourceDatabase.isEmpty() && paths::isDatabaseFile(sourceDatabase, path)))
        return OwnFile::archive;
    if (paths::isSameFile(UserDefaults::standardPath(), path))
        return OwnFile::settings;
    return OwnFile::none;
}

bool PrivateFile::open()
{
    discard();
    m_refusal = OwnFile::none;
    if (refused())
        return false;
    // A chosen name is replaced as it is: its folder may be reached through links, but a link
    // that has the name itself is what rename() replaces.
    m_target = m_name == Name::chosen ? QFileInfo(m_destination).absoluteFilePath() : paths::resolvedPath(m_destination);
    const QFileInfo info(m_target);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                           + QStringLiteral(".XXXXXX"));
    // mkstemp creates the file with mode 0600 whatever the umask.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return fail(errno);
    m_tempPath = QFile::decodeName(pattern);
    m_file = std::make_unique<QFile>();
    if (!m_file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const int err = errno;
        ::close(fd);
        discard();
        return fail(err ? err : EIO);
    }
    m_committed = false;
    return true;
}

bool PrivateFile::commit()
{
    if (m_tempPath.isEmpty())
        return fail(EBADF);
    if (m_file && m_file->isOpen()) {
        if (!m_file->flush() || ::fsync(m_file->handle()) != 0) {
            const int err = errno ? errno : EIO;
            discard();
            return fail(err);
        }
        m_file->close();
    } else {
        // The content was written through the path: sync it from there.
        const int fd = ::open(QFile::encodeName(m_tempPath).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            const int err = errno;
            if (fd >= 0)
                ::close(fd);
            discard();
            return fail(err);
        }
        ::close(fd);
    }
    // What has the chosen name now is what the rename replaces: it is looked at once more. A link
    // put there after this look is replaced as well; rename() never follows one.
    if (refused()) {
        discard();
        return false;
    }
    const QByteArray target = QFile::encodeName(m_target);
    // Private also when a writer that wrote through the path made the file anew (a folder that
    // keeps no modes refuses the change, which does not stop the write).
    ::chmod(QFile::encodeName(m_tempPath).constData(), 0600);
    if (::rename(QFile::encodeName(m_tempPath).constData(), target.constData()) != 0) {
        const int err = errno;
        discard();
        return fail(err);
    }
    m_committed = true;
    m_tempPath.clear();
    const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void PrivateFile::discard()
{
    if (m_file)
        m_file->close();
    m_file.reset();
    if (!m_committed && !m_tempPath.isEmpty())
        ::unlink(QFile::encodeName(m_tempPath).constData());
    m_tempPath.clear();
}

bool PrivateFile::append(QByteArrayView bytes)
{
    if (!m_file || !m_file->isOpen())
        return fail(EBADF);
    errno = 0;
    if (m_file->write(bytes.data(), bytes.size()) != bytes.size())
        return fail(errno ? errno : EIO);
    return true;
}

bool PrivateFile::write(const QString& destination, const QByteArray& bytes, QString* error, Name name)
{
    PrivateFile file(destination, name);
    const bool ok = file.open() && file.append(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

int PrivateFile::removeLeftovers(const QString& destination)
{
    // The temporary names open() makes: ".<name>." and the six letters or digits of mkstemp.
    const QFileInfo info(paths::resolvedPath(destination));
    const QString prefix = QStringLiteral(".") + info.fileName() + u'.';
    const auto isTemporaryName = [&prefix](const QString& name) {
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            return false;
        for (qsizetype i = prefix.size(); i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
                return false;
        }
        return true;
    };
    int removed = 0;
    const QDir folder(info.absolutePath());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

bool PrivateFile::makeFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    struct stat st {};
    if (::stat(QFile::encodeName(clean).constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return false;
        if (st.st_uid == ::geteuid() && (st.st_mode & 077))
            ::chmod(QFile::encodeName(clean).constData(), st.st_mode & 0700);
        return true;
    }
    // Each missing folder from the top down, so none of them is ever more open than 0700.
    QString prefix;
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        prefix += u'/' + part;
        if (::mkdir(QFile::encodeName(prefix).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return ::stat(QFile::encodeName(clean).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PrivateFile::setModeIfOwned(const QString& path, unsigned mode)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && st.st_uid == ::geteuid() && ::chmod(name.constData(), mode) == 0;
}

} // namespace bc
