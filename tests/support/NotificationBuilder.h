#pragma once
// The one way the tests build a notification: named fields, any order, nothing else set.
//
//     notification().app("Mail").title("Invoice").body("Ready").at(when).pinned()
//
// An app given only by name gets a bundle id made from it ("Google Chat" -> "google.chat"); one
// given only by bundle id gets the id's last part as its name ("com.apple.mail" -> "mail"). A
// field set explicitly, empty included, is kept as it is.

#include "store/CapturedNotification.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace bctest {

class NotificationBuilder {
public:
    NotificationBuilder& app(const QString& name)
    {
        m_appName = name;
        return *this;
    }
    NotificationBuilder& app(const QString& name, const QString& bundleId)
    {
        m_appName = name;
        m_bundleId = bundleId;
        return *this;
    }
    NotificationBuilder& bundle(const QString& bundleId)
    {
        m_bundleId = bundleId;
        return *this;
    }
    NotificationBuilder& title(const QString& text)
    {
        m_n.title = text;
        return *this;
    }
    NotificationBuilder& body(const QString& text)
    {
        m_n.body = text;
        return *this;
    }
    NotificationBuilder& at(const QDateTime& when)
    {
        m_n.timestamp = when;
        return *this;
    }
    NotificationBuilder& noteId(qint64 id)
    {
        m_n.noteId = id;
        return *this;
    }
    NotificationBuilder& dbId(qint64 id)
    {
        m_n.dbId = id;
        return *this;
    }
    NotificationBuilder& pinned(bool on = true)
    {
        m_n.pinned = on;
        return *this;
    }

    bc::CapturedNotification build() const
    {
        bc::CapturedNotification n = m_n;
        n.appName = m_appName ? *m_appName : m_bundleId.value_or(QString()).section(u'.', -1);
        n.appBundleId = m_bundleId ? *m_bundleId : m_appName.value_or(QString()).toLower().replace(u' ', u'.');
        return n;
    }
    operator bc::CapturedNotification() const { return build(); }

private:
    bc::CapturedNotification m_n;
    std::optional<QString> m_appName;
    std::optional<QString> m_bundleId;
};

inline NotificationBuilder notification() { return {}; }

} // namespace bctest
