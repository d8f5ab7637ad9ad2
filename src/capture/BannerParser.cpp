#include "capture/BannerParser.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

namespace bc {

namespace {

constexpr auto kPatternOptions = QRegularExpression::UseUnicodePropertiesOption;

// Patterns are compiled once per thread: scans run on several threads at once.
const QRegularExpression& timeLabelPattern()
{
    thread_local const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("\\d+[smhd] ago|Just now|\\d{1,2}:\\d{2}")), kPatternOptions);
    return re;
}

const QRegularExpression& timeFragmentPattern()
{
    thread_local const QRegularExpression re(
        QStringLiteral("\\s*\\d{1,2}:\\d{2}\\s*|\\s*\\d+[smhd] ago\\s*|\\s*Just now\\s*"), kPatternOptions);
    return re;
}

const QRegularExpression& dayPhrasePattern()
{
    thread_local const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("(Today|Tomorrow|Yesterday) at \\d{1,2}:\\d{2}")), kPatternOptions);
    return re;
}

// Tab and the Unicode space separators; line breaks are not trimmed.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimBlanks(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s.at(begin)))
        ++begin;
    while (end > begin && isBlank(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

// A decimal integer: an optional sign and ASCII digits, nothing else; nullopt on overflow.
std::optional<qint64> readInteger(QStringView s)
{
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (__builtin_mul_overflow(v, qint64 { 10 }, &v) || __builtin_add_overflow(v, negative ? -digit : digit, &v))
            return std::nullopt;
    }
    return v;
}

// The last user-perceived character of a text.
QString lastCharacter(const QString& s)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.toEnd();
    const qsizetype end = finder.position();
    const qsizetype start = finder.toPreviousBoundary();
    if (start < 0)
        return s;
    return s.mid(start, end - start);
}

// Far beyond any real notification, well inside what QDateTime holds.
constexpr double kLimitMs = 8.0e15;

QDateTime secondsBefore(const QDateTime& now, qint64 count, qint64 unitSeconds)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const long double ms = static_cast<long double>(nowMs)
        - static_cast<long double>(count) * static_cast<long double>(unitSeconds) * 1000.0L;
    const auto target = static_cast<qint64>(
        std::clamp(ms, static_cast<long double>(-kLimitMs), static_cast<long double>(kLimitMs)));
    const QDateTime result = now.addMSecs(target - nowMs);
    return result.isValid() ? result : QDateTime::fromMSecsSinceEpoch(target, QTimeZone::utc());
}

} // namespace

bool BannerParser::isTimeLabel(const QString& text) { return timeLabelPattern().match(text).hasMatch(); }

QString BannerParser::appNameFromDescription(const QString& description)
{
    const qsizetype comma = description.indexOf(QStringLiteral(", "));
    return comma < 0 ? description : description.left(comma);
}

QString BannerParser::bundleIdFromAppName(const QString& appName)
{
    QString id = appName.toLower();
    id.replace(u' ', u'.');
    return id;
}

QString BannerParser::bodyFromLines(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines) {
        if (isTimeLabel(line))
            continue;
        QString text = line;
        if (!dayPhrasePattern().match(line).hasMatch())
            text.remove(timeFragmentPattern());
        text = trimBlanks(text);
        if (!text.isEmpty())
            kept.append(text);
    }
    return kept.join(u' ');
}

QDateTime BannerParser::timestampFromLabel(const QString& label, const QDateTime& now, const QTimeZone& zone)
{
    const QString t = trimBlanks(label);
    if (t.isEmpty() || t == QStringLiteral("Just now"))
        return now;

    static const QString kAgo = QStringLiteral(" ago");
    if (t.endsWith(kAgo)) {
        const QString rest = t.left(t.size() - kAgo.size());
        if (!rest.isEmpty()) {
            const QString unit = lastCharacter(rest);
            const std::optional<qint64> n = readInteger(QStringView(rest).left(rest.size() - unit.size()));
            qint64 unitSeconds = 0;
            if (unit == u"s")
                unitSeconds = 1;
            else if (unit == u"m")
                unitSeconds = 60;
            else if (unit == u"h")
                unitSeconds = 3600;
            else if (unit == u"d")
                unitSeconds = 86400;
            if (n && unitSeconds > 0)
                return secondsBefore(now, *n, unitSeconds);
        }
    }

    const QStringList pieces = t.split(u':', Qt::SkipEmptyParts);
    if (pieces.size() == 2) {
        const std::optional<qint64> h = readInteger(pieces[0]);
        const std::optional<qint64> m = readInteger(pieces[1]);
        if (h && m) {
            // Hours and minutes out of their usual range carry over into the next unit, as a
            // lenient calendar does; values too large for any calendar give no date.
            constexpr qint64 kMaxMinutes = qint64 { 1000000 } * 1440;
            if (*h < -kMaxMinutes / 60 || *h > kMaxMinutes / 60 || *m < -kMaxMinutes || *m > kMaxMinutes)
                return now;
            const qint64 total = *h * 60 + *m;
            const qint64 days = total >= 0 ? total / 1440 : -((-total + 1439) / 1440);
            const qint64 minuteOfDay = total - days * 1440;
            const QDate today = now.toTimeZone(zone).date();
            const QDateTime built(today.addDays(days), QTime(static_cast<int>(minuteOfDay / 60), static_cast<int>(minuteOfDay % 60)), zone);
            if (!built.isValid())
                return now;
            return built > now ? built.addSecs(-86400) : built;
        }
    }
    return now;
}

std::optional<CapturedNotification> BannerParser::parseTexts(const QString& description, const QStringList& texts,
    const QDateTime& now, const QTimeZone& zone)
{
    if (texts.isEmpty())
        return std::nullopt;
    QString timeLabel;
    for (qsizetype i = 1; i < texts.size(); ++i)
        if (isTimeLabel(texts[i])) {
            timeLabel = texts[i];
            break;
        }
    const QString appName = appNameFromDescription(description);

    CapturedNotification n;
    n.timestamp = timestampFromLabel(timeLabel, now, zone);
    n.noteId = n.timestamp.toMSecsSinceEpoch() / 1000; // truncated toward zero
    n.appBundleId = bundleIdFromAppName(appName);
    n.appName = appName;
    n.title = texts[0];
    n.body = bodyFromLines(texts.mid(1));
    n.pinned = false;
    return n;
}

std::optional<CapturedNotification> BannerParser::parseBanner(const AXUIElement& banner, const QDateTime& now)
{
    return parseBanner(banner, now, QTimeZone::systemTimeZone());
}

std::optional<CapturedNotification> BannerParser::parseBanner(const AXUIElement& banner, const QDateTime& now,
    const QTimeZone& zone)
{
    const QString description = banner.description().value_or(QString());
    QStringList texts;
    for (const AXElement& child : banner.children().value_or(QList<AXElement>())) {
        if (!child || child->role() != ax::kStaticTextRole)
            continue;
        const std::optional<QString> value = child->value();
        if (value && !value->isEmpty())
            texts.append(*value);
    }
    return parseTexts(description, texts, now, zone);
}

} // namespace bc
