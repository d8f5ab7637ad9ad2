#include "capture/NotificationListener.h"

namespace bc {

NotificationListener::NotificationListener(QObject* parent) : QObject(parent) {}

NotificationListener::~NotificationListener() = default;

void NotificationListener::setNotifications(const QList<CapturedNotification>& list)
{
    m_notifications = list;
    emit notificationsChanged();
}

void NotificationListener::start()
{
    if (m_isStarted)
        return;
    m_isStarted = true;
}

void NotificationListener::startAXObserver() {}

} // namespace bc
