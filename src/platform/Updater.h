#pragma once
// Self-update. This build has no update feed and never goes to the network: a check reports the
// running version and that no feed is configured.

#include <QObject>
#include <QString>

namespace bc {

class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Updater() override = default;

    virtual void start() = 0;
    virtual void checkForUpdates() = 0;
    virtual bool isStarted() const = 0;

    // "Brindlecast <version>: no update feed is configured." in the user's language.
    static QString statusText();

signals:
    // The outcome of a check, as a sentence for the user.
    void checked(const QString& message);
};

class DesktopUpdater final : public Updater {
    Q_OBJECT
public:
    using Updater::Updater;
    void start() override { m_started = true; }
    // Tells the user in a non-blocking message box.
    void checkForUpdates() override;
    bool isStarted() const override { return m_started; }

private:
    bool m_started = false;
};

} // namespace bc
