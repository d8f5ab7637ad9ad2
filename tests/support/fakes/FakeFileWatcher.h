#pragma once

#include "platform/FileWatcher.h"

#include <QSet>
#include <QString>

namespace bc {

// A watcher that reports only what a test fires. watch() succeeds for readable existing files,
// and for paths it watches already.
class FakeFileWatcher final : public FileWatcher {
    Q_OBJECT
public:
    using FileWatcher::FileWatcher;

    bool watch(const QString& path) override;
    // Reports a write to path when it is watched; returns whether it was.
    bool fire(const QString& path);
    bool isWatching(const QString& path) const { return m_watched.contains(path); }

private:
    QSet<QString> m_watched;
};

} // namespace bc
