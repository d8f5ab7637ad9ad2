#include "capture/NotificationListener.h"

#include "capture/AXObserver.h"

namespace bc {

NotificationListener::NotificationListener(QObject* parent) : QObject(parent)
{
    m_ax = new AXObserver(AXObserver::Services::shared(), this);
    m_ax->setPublisher([this](const QList<CapturedNotification>& list) { setNotifications(list); });
    connect(m_ax, &AXObserver::observerChanged, this, [this](bool attached) { m_hasAXObserver = attached; });
}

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
    m_ax->start();
}

void NotificationListener::startAXObserver() { m_ax->startAXObserver(); }

void NotificationListener::stopAXObserver() { m_ax->stopAXObserver(); }

void NotificationListener::captureAX(const CapturedNotification& notification) { m_ax->captureAX(notification); }

} // namespace bc
