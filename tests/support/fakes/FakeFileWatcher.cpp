#include "support/fakes/FakeFileWatcher.h"

#include <QFileInfo>

namespace bc {

bool FakeFileWatcher::watch(const QString& path)
{
    if (m_watched.contains(path))
        return true; // a path watched already stays so, with or without a file
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable())
        return false;
    m_watched.insert(path);
    return true;
}

bool FakeFileWatcher::fire(const QString& path)
{
    if (!m_watched.contains(path))
        return false;
    emit fileWritten(path);
    return true;
}

} // namespace bc
