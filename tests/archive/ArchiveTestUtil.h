#pragma once
// Shared by the archive window tests: their base time and the notification builder.

#include "store/CapturedNotification.h"
#include "support/NotificationBuilder.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QString>
#include <ostream>
#include <QTimeZone>

namespace archivetest {

inline const QDateTime kBase = QDateTime(QDate(2026, 3, 7), QTime(12, 0), QTimeZone::utc());

using bctest::notification;

} // namespace archivetest
