#pragma once
// Whether the program starts by itself when the user logs in. On a freedesktop system this is an
// XDG autostart entry, $XDG_CONFIG_HOME/autostart/com.kiv.Brindlecast.desktop.

#include <QString>
#include <QStringList>
#include <optional>

namespace bc {

class LoginItemService {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItemService() = default;
    // Both return an error text on failure, nothing on success.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
    // Read afresh on every call.
    virtual Status status() = 0;
};

class DesktopLoginItemService final : public LoginItemService {
public:
    // executable empty: the running program's file.
    explicit DesktopLoginItemService(QString executable = {});

    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;
    Status status() override;

    static QString entryPath();
    // The entry's text for an executable (Exec quoted as the desktop-entry rules ask).
    static QString entryText(const QString& executable);

private:
    QString m_executable;
};

} // namespace bc
