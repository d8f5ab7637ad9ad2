#pragma once
// Opens the app that sent a notification: by deep link for a fixed set of well-known apps (a
// calendar at the event's time, a mail message by its Message-ID, else a fixed place), otherwise
// by launching the app. Each outcome prints one "[AppLauncher]" line on standard output.
// Stateless; main thread; everything goes through the Workspace layer, never through a shell.

#include "store/CapturedNotification.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace bc {

class Clock;

class AppLauncher {
public:
    enum class OpenResult { deepLinkOpened, appOpened, notFound };

    static OpenResult open(const CapturedNotification& n, Clock& clock);
    static OpenResult open(const CapturedNotification& n);

    // The table's link for the notification's bundle identifier, or none. Links are kept as
    // text: they go to the workspace exactly as built.
    static std::optional<QString> deepLinkURL(const CapturedNotification& n, Clock& clock,
        const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Whether a text is a well-formed link: a scheme, then only URI characters, every "%"
    // followed by two hex digits.
    static bool isValidLink(const QString& text);

    // The time the text speaks of ("in 15 minutes", "tomorrow at 9:05", "9:05"), else the fallback.
    static QDateTime eventDate(const QString& body, const QString& title, const QDateTime& fallback,
        const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The first "<local@domain>" token of the text, without its brackets.
    static std::optional<QString> messageId(const QString& text);
    // Whether a token has the shape of a message id (dot-atom "@" dot-atom or [literal]) and may
    // go into a link.
    static bool isWellFormedMessageId(const QString& id);

    // Launches the app by identifier, else by its exact display name; true when launched.
    static bool openApp(const QString& bundleId, const QString& appName);

    // Number of entries in the deep-link table.
    static int deepLinkTableSize();

private:
    static std::optional<QString> linkText(const CapturedNotification& n, Clock& clock, const QTimeZone& zone);
};

} // namespace bc
