#pragma once
// One notification as every layer hands it on: captures, archive rows, the published page.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace bc {

struct CapturedNotification {
    QUuid id = QUuid::createUuid(); // new for every value, also for every row read back
    qint64 dbId = 0;                // archive row id; 0 until stored
    qint64 noteId = 0;              // source record id; Unix seconds for Accessibility captures
    QString appBundleId;
    QString appName;
    QString title;
    QString body;
    QDateTime timestamp;            // delivery time
    bool pinned = false;
};

} // namespace bc

Q_DECLARE_METATYPE(bc::CapturedNotification)
