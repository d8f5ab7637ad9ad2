#pragma once
// One notification as every layer hands it on: captures, archive rows, the published page.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace bc {

struct CapturedNotification {
    // A new notification, with an id of its own.
    CapturedNotification() = default;
    // One whose id is known already (a row read back keeps its row's): no id is drawn.
    explicit CapturedNotification(const QUuid& knownId) : id(knownId) {}

    QUuid id = QUuid::createUuid(); // new for every value made with the default constructor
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

// Lists of many (pages, fetches) grow and shift by moving bytes, not by copying each value.
Q_DECLARE_TYPEINFO(bc::CapturedNotification, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(bc::CapturedNotification)
