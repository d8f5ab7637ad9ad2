#pragma once
// Small builders for the archive window tests.

#include "store/CapturedNotification.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QString>
#include <ostream>
#include <QTimeZone>

namespace archivetest {

inline const QDateTime kBase = QDateTime(QDate(2026, 3, 7), QTime(12, 0), QTimeZone::utc());

inline bc::CapturedNotification note(const QString& app, const QString& title, const QString& body,
    const QDateTime& when, bool pinned = false, const QString& bundleId = {})
{
    bc::CapturedNotification n;
    n.appName = app;
    n.appBundleId = bundleId.isEmpty() ? app.toLower().replace(u' ', u'.') : bundleId;
    n.title = title;
    n.body = body;
    n.timestamp = when;
    n.pinned = pinned;
    return n;
}

// A row as the page holds it: stored, with a row id.
inline bc::CapturedNotification row(qint64 dbId, const QString& app, const QString& title, const QString& body,
    const QDateTime& when, bool pinned = false)
{
    auto n = note(app, title, body, when, pinned);
    n.dbId = dbId;
    return n;
}

} // namespace archivetest
