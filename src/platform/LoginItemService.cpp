/*
 * Provides launch at login through a freedesktop autostart entry. registerItem writes a .desktop
 * file into the autostart folder of the user's config location, unregisterItem deletes it, and
 * status reads it back. The Exec value is quoted in two layers, so that an executable path with
 * spaces, quotes or percent signs survives both the desktop file's string unescaping and the
 * splitting of the Exec arguments.
 */
#include "platform/LoginItemService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace bc {

namespace {

// Quoting of one Exec argument: inside double quotes, backslash-escape ", `, $ and \ ; a literal
// percent sign is doubled. Inside a desktop file's string value every backslash is doubled again.
QString quoteExecArgument(const QString& arg)
{
    // The first pass quotes for Exec: /opt/a b/x$ becomes "/opt/a b/x\$". The second pass doubles
    // each backslash for the string value, giving "/opt/a b/x\\$".
    QString quoted;
    quoted.reserve(arg.size() + 2);
    quoted += u'"';
    for (QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        // A doubled % keeps a literal percent from being read as a field code such as %f.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // Newline, tab and CR become escapes, so the value stays on its one line.
    QString escaped;
    for (QChar c : quoted) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

DesktopLoginItemService::DesktopLoginItemService(QString executable) : m_executable(std::move(executable)) {}

QString DesktopLoginItemService::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/com.kiv.Brindlecast.desktop");
}

QString DesktopLoginItemService::entryText(const QString& executable)
{
    QString text;
    QTextStream out(&text);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Version=1.0\n"
        << "Name=Brindlecast\n"
        << "Comment=Keeps a searchable archive of your desktop notifications\n"
        << "Exec=" << quoteExecArgument(executable) << "\n"
        << "Icon=preferences-system-notifications\n"
        << "Terminal=false\n"
        << "NoDisplay=true\n"
        << "X-GNOME-Autostart-enabled=true\n";
    return text;
}

std::optional<QString> DesktopLoginItemService::registerItem()
{
    // An empty constructor argument falls back to the running program's own path.
    const QString exe = m_executable.isEmpty() ? QCoreApplication::applicationFilePath() : m_executable;
    if (exe.isEmpty())
        return QStringLiteral("The program's own location is unknown.");
    const QString path = entryPath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Could not create the folder %1.").arg(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failure
    // leaves an earlier entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A failed write makes commit() fail, and that error is returned.
    file.write(entryText(exe).toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> DesktopLoginItemService::unregisterItem()
{
    QFile file(entryPath());
    // Unregistering with no entry counts as a failure and returns a message.
    if (!file.exists())
        return QStringLiteral("Operation not permitted: the login item is not registered.");
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}

LoginItemService::Status DesktopLoginItemService::status()
{
    QFile file(entryPath());
    // A missing or unreadable entry counts as not registered.
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    // A user may have switched the entry off in the desktop's settings.
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Only keys in the [Desktop Entry] group count; lines in any other group are skipped.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        // Lines are compared whole after trimming, so only these exact spellings switch the entry
        // off.
        if (line == QLatin1String("Hidden=true") || line == QLatin1String("X-GNOME-Autostart-enabled=false"))
            return Status::notRegistered;
    }
    // A readable entry without those lines is enabled; its Exec line is not checked.
    return Status::enabled;
}

} // namespace bc
