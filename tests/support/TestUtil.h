#pragma once
// Small helpers shared by the test programs.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <functional>

namespace bctest {

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline QString sourceDir() { return QStringLiteral(BRINDLE_SOURCE_DIR); }

} // namespace bctest
