/*
 * Builds and opens a link for a notification's sending app, or launches the app itself when no
 * link applies. open asks deepLinkURL, which has linkText look the bundle identifier up in a fixed
 * table and add a time from eventDate or an id from messageId; the whole text must then pass
 * isValidLink. With no link, openApp tries the bundle identifier and then the display name. Each
 * outcome is reported by printLine with control characters replaced, and nothing is kept between
 * calls but the compiled static patterns.
 */
#include "archive/AppLauncher.h"

#include "platform/Clock.h"
#include "platform/Workspace.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bc {

namespace {

// How a row becomes link text: fixed uses the prefix alone, eventTime appends whole epoch seconds,
// messageId appends a percent-encoded id, and none gives no link, so the app is launched instead.
enum class LinkKind { fixed, eventTime, messageId, none };

struct DeepLink {
    const char* bundleId;
    LinkKind kind;
    const char* prefix;
};

// Rows are matched by exact bundle identifier and the first match wins; several identifiers may
// share one prefix. Rows of kind none keep those apps out of deep linking entirely.
constexpr DeepLink kDeepLinks[] = {
    { "com.apple.iCal", LinkKind::eventTime, "calshow://" },
    { "com.apple.reminders", LinkKind::fixed, "x-apple-reminderkit://" },
    { "com.apple.mail", LinkKind::messageId, "message://" },
    { "com.apple.MobileSMS", LinkKind::fixed, "sms://" },
    { "com.apple.facetime", LinkKind::fixed, "facetime://" },
    { "com.tinyspeck.slackmacgap", LinkKind::fixed, "slack://open" },
    { "ru.keepcoder.Telegram", LinkKind::fixed, "tg://" },
    { "org.telegram.desktop", LinkKind::fixed, "tg://" },
    { "net.whatsapp.WhatsApp", LinkKind::none, "" },
    { "com.whatsapp.WhatsApp", LinkKind::none, "" },
    { "com.readdle.smartemail", LinkKind::fixed, "readdle-spark://" },
    { "com.mimestream.Mimestream", LinkKind::fixed, "mimestream://" },
    { "it.bloop.airmail5", LinkKind::fixed, "airmail5://" },
    { "com.flexibits.fantastical2.mac", LinkKind::eventTime, "x-fantastical2://show/calendar?date=" },
    { "com.culturedcode.ThingsMac", LinkKind::fixed, "things:///show?id=today" },
    { "com.omnigroup.OmniFocus3", LinkKind::fixed, "omnifocus:///forecast" },
    { "net.shinyfrog.bear", LinkKind::fixed, "bear://" },
};

// Linear scan returning a pointer into the constexpr table, valid for the whole program; nullptr
// when no row matches.
const DeepLink* findLink(const QString& bundleId)
{
    for (const auto& row : kDeepLinks)
        if (bundleId == QLatin1String(row.bundleId))
            return &row;
    return nullptr;
}

QRegularExpression pattern(const char* text)
{
    // With Unicode properties, \d and \b follow Unicode character classes rather than ASCII only.
    return QRegularExpression(QString::fromLatin1(text), QRegularExpression::UseUnicodePropertiesOption);
}

// Outside text on a line of its own: control characters would break or fake log lines.
QString printable(const QString& text)
{
    // Works on a copy, checking each UTF-16 unit on its own; Other_Control does not include the
    // two separators, hence their own tests.
    QString out = text;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'?';
    return out;
}

void printLine(const QString& line)
{
    // Prefix and line go out as one UTF-8 write, and the flush makes each line appear at once even
    // when standard output is a pipe.
    const QByteArray bytes = (QStringLiteral("[AppLauncher] ") + printable(line)).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

qint64 capturedNumber(const QRegularExpressionMatch& m, int group)
{
    bool ok = false;
    const qint64 v = m.captured(group).toLongLong(&ok);
    // A capture that does not parse, such as more digits than qint64 holds, counts as 0, so "in
    // 99999999999999999999 minutes" resolves to now.
    return ok ? v : 0;
}

// A day at a clock time, leniently: 25:00 is 01:00 of the next day, as calendars do.
std::optional<QDateTime> atClockTime(const QDate& day, qint64 hour, qint64 minute, const QTimeZone& zone)
{
    // Example: hour 25, minute 0 gives 1500 minutes; 1500 / 1440 adds one day and the remaining 60
    // minutes become 01:00. With two-digit captures this is at most 99*60+99 = 6039 minutes, about
    // four days ahead.
    const qint64 minutes = hour * 60 + minute;
    const QDate date = day.addDays(minutes / 1440);
    const int rest = static_cast<int>(minutes % 1440);
    const QDateTime t(date, QTime(rest / 60, rest % 60), zone);
    // An invalid date-time is reported as none, and every caller then uses its fallback.
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// now + count * unit, kept within dates a link can carry.
QDateTime addClamped(const QDateTime& now, qint64 count, qint64 unitSeconds)
{
    constexpr long double kMaxSeconds = 1.0e11L; // about 3,000 years
    // Multiplying in long double cannot overflow for any qint64 count, and clamping to plus or
    // minus 1e11 seconds keeps the cast and addSecs in range: 10^18 minutes is 6e19 seconds,
    // clamped to 1e11.
    long double secs = static_cast<long double>(count) * static_cast<long double>(unitSeconds);
    secs = std::clamp(secs, -kMaxSeconds, kMaxSeconds);
    return now.addSecs(static_cast<qint64>(secs));
}

} // namespace

int AppLauncher::deepLinkTableSize() { return static_cast<int>(std::size(kDeepLinks)); }

AppLauncher::OpenResult AppLauncher::open(const CapturedNotification& n) { return open(n, Clock::system()); }

AppLauncher::OpenResult AppLauncher::open(const CapturedNotification& n, Clock& clock)
{
    // The link path is tried first; launching happens only when no valid link can be built.
    if (const auto link = deepLinkURL(n, clock)) {
        // Reported as opened once handed over, whether or not an app took it.
        Workspace::shared().openLink(*link);
        printLine(QStringLiteral("Deep link opened: ") + *link);
        return OpenResult::deepLinkOpened;
    }
    if (openApp(n.appBundleId, n.appName))
        return OpenResult::appOpened;
    printLine(QStringLiteral("App not found: ") + n.appName + QStringLiteral(" (") + n.appBundleId + u')');
    return OpenResult::notFound;
}

std::optional<QString> AppLauncher::deepLinkURL(const CapturedNotification& n, Clock& clock, const QTimeZone& zone)
{
    auto text = linkText(n, clock, zone);
    // Text failing the shape check is dropped, not repaired, so open falls back to launching the
    // app.
    if (!text || !isValidLink(*text))
        return std::nullopt;
    return text;
}

std::optional<QString> AppLauncher::linkText(const CapturedNotification& n, Clock& clock, const QTimeZone& zone)
{
    const DeepLink* row = findLink(n.appBundleId);
    if (!row || row->kind == LinkKind::none)
        return std::nullopt;
    // No link for an app that is not installed; openApp then also misses on the identifier and
    // tries the name.
    if (!Workspace::shared().applicationPath(n.appBundleId))
        return std::nullopt;
    const QString prefix = QString::fromLatin1(row->prefix);
    switch (row->kind) {
    case LinkKind::fixed:
        return prefix;
    case LinkKind::eventTime: {
        // With no time phrase in the text, the notification's own timestamp is used.
        const QDateTime when = eventDate(n.body, n.title, n.timestamp, clock.now(), zone);
        // Whole seconds since 1970, the fraction dropped towards zero.
        const qint64 secs = when.toMSecsSinceEpoch() / 1000;
        return prefix + QString::number(secs);
    }
    case LinkKind::messageId: {
        const auto id = messageId(n.body);
        // No bracketed token: the bare prefix opens the mail app without a message.
        if (!id)
            return prefix;
        // A token that is no message id never reaches the link: the app opens without one.
        if (!isWellFormedMessageId(*id))
            return std::nullopt;
        // Percent-encoding turns characters such as "@" into %40, which keeps the result inside
        // the character set isValidLink accepts.
        return prefix + QString::fromLatin1(QUrl::toPercentEncoding(*id));
    }
    case LinkKind::none:
        break;
    }
    return std::nullopt;
}

bool AppLauncher::isValidLink(const QString& text)
{
    // Anchored at both ends and compiled once; any character outside the set, including a space or
    // a lone "%", rejects the whole link.
    static const QRegularExpression shape(QStringLiteral(
        "^[A-Za-z][A-Za-z0-9+.-]*:(?:[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=]|%[0-9A-Fa-f]{2})*$"));
    return shape.match(text).hasMatch();
}

QDateTime AppLauncher::eventDate(const QString& body, const QString& title, const QDateTime& fallback,
    const QDateTime& now, const QTimeZone& zone)
{
    static const QRegularExpression inMinutes = pattern("in (\\d+) minutes?");
    static const QRegularExpression inHours = pattern("in (\\d+) hours?");
    static const QRegularExpression dayAt = pattern("(today|tomorrow) at (\\d{1,2}):(\\d{2})");
    static const QRegularExpression clock = pattern("\\b(\\d{1,2}):(\\d{2})\\b");

    // Body comes before title, lowercased so "Tomorrow" matches. The checks below run from
    // relative minutes to hours, day-at and a bare clock time, and the first that matches wins:
    // "in 15 minutes, then 9:05" gives now plus 15 minutes.
    const QString text = (body + u' ' + title).toLower();

    if (const auto m = inMinutes.match(text); m.hasMatch())
        return addClamped(now, capturedNumber(m, 1), 60);
    if (const auto m = inHours.match(text); m.hasMatch())
        return addClamped(now, capturedNumber(m, 1), 3600);
    if (const auto m = dayAt.match(text); m.hasMatch()) {
        // "tomorrow" moves now ahead by 86400 seconds before the date is taken in the zone.
        const QDateTime base = m.captured(1) == QLatin1String("tomorrow") ? now.addSecs(86400) : now;
        const auto t = atClockTime(base.toTimeZone(zone).date(), capturedNumber(m, 2), capturedNumber(m, 3), zone);
        return t ? *t : fallback;
    }
    if (const auto m = clock.match(text); m.hasMatch()) {
        const auto t = atClockTime(now.toTimeZone(zone).date(), capturedNumber(m, 1), capturedNumber(m, 2), zone);
        if (!t)
            return fallback;
        // A bare time already past today means the next day: at 10:00, "9:05" gives 9:05 one
        // 86400-second step later.
        return *t < now ? t->addSecs(86400) : *t;
    }
    return fallback;
}

std::optional<QString> AppLauncher::messageId(const QString& text)
{
    // Takes the leftmost match without its brackets; the captured part may still hold spaces or
    // "<", which isWellFormedMessageId rejects.
    static const QRegularExpression token = pattern("<([^>]+@[^>]+)>");
    const auto m = token.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

bool AppLauncher::isWellFormedMessageId(const QString& id)
{
    // id-left "@" id-right, where each side is a dot-atom and the right may be a [literal].
    static const QRegularExpression shape(QStringLiteral(
        "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@(?:[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*|\\[[!-Z^-~]*\\])$"));
    // The length check runs first, so over-long tokens never reach the regular expression.
    return id.size() <= 250 && shape.match(id).hasMatch();
}

bool AppLauncher::openApp(const QString& bundleId, const QString& appName)
{
    Workspace& ws = Workspace::shared();
    if (const auto path = ws.applicationPath(bundleId)) {
        // Reported once the launch is requested; a launch that fails later goes unnoticed.
        ws.openApplicationAtPath(*path);
        printLine(QStringLiteral("Opened ") + appName + QStringLiteral(" via bundle ID"));
        return true;
    }
    // The name is looked up among the installed apps' names; it never becomes a path. Names
    // that could only be meant as a path are not looked up at all.
    const bool pathLike = appName.contains(u'/') || appName.contains(QChar(0)) || appName == QLatin1String(".")
        || appName == QLatin1String("..");
    // An empty name is never looked up, so such a notification ends as not found.
    if (!appName.isEmpty() && !pathLike) {
        if (const auto path = ws.applicationPathForName(appName)) {
            ws.openApplicationAtPath(*path);
            printLine(QStringLiteral("Opened ") + appName + QStringLiteral(" via path lookup"));
            return true;
        }
    }
    return false;
}

} // namespace bc
