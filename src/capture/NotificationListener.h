#pragma once
// The capture engine: owns the capture layers, starts them once, and publishes the newest
// archived notifications.

#include "store/CapturedNotification.h"

#include <QList>
#include <QObject>

namespace bc {

class AXObserver;

class NotificationListener : public QObject {
    Q_OBJECT
public:
    explicit NotificationListener(QObject* parent = nullptr);
    ~NotificationListener() override;

    // The published page: newest archived notifications, pinned first.
    const QList<CapturedNotification>& notifications() const { return m_notifications; }
    // Replaces the page; announced on every assignment, also of an equal list.
    void setNotifications(const QList<CapturedNotification>& list);

    bool isStarted() const { return m_isStarted; }
    // Whether an Accessibility observer is attached.
    bool hasAXObserver() const { return m_hasAXObserver; }

    // Starts capture; only the first call does anything.
    void start();
    // Attaches the Accessibility observer to the notification-centre process.
    void startAXObserver();
    // Detaches it.
    void stopAXObserver();
    // Stores one banner read by the Accessibility layer; counts, logs and publishes it when the
    // archive took it.
    void captureAX(const CapturedNotification& notification);
    // The Accessibility layer.
    AXObserver& axObserver() const { return *m_ax; }

signals:
    void notificationsChanged();

private:
    QList<CapturedNotification> m_notifications;
    bool m_isStarted = false;
    bool m_hasAXObserver = false;
    AXObserver* m_ax = nullptr;
};

} // namespace bc
