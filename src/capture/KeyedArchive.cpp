#include "capture/KeyedArchive.h"

#include <QTextBoundaryFinder>
#include <cmath>
#include <limits>

namespace bc {

namespace {

using Node = PropertyList::Node;

// Below U+0300 no character joins the one before it into one user-perceived character, except
// a line feed after a carriage return: text made only of such characters (most notification
// text) is counted without the boundary finder, which costs far more per character.
int graphemeCount(const QString& text)
{
    const QChar* units = text.constData();
    const qsizetype size = text.size();
    qsizetype joined = 0;
    qsizetype i = 0;
    for (; i < size && units[i].unicode() < 0x300; ++i)
        if (units[i] == u'\n' && i > 0 && units[i - 1] == u'\r')
            ++joined;
    if (i == size)
        return static_cast<int>(size - joined);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

const QString kNullPlaceholder = QStringLiteral("$null");

} // namespace

bool KeyedArchive::isCandidateText(const QString& text, Screening screening)
{
    static const char* const kPrefixes[] = { "NS", "UI", "com.", "UNM", "kCI", "XPC", "CA", "CF" };
    static const char* const kSuffixes[] = { "Identifier", "Category", "Thread", "Sound", "Badge" };
    // Five characters need at least five UTF-16 units; the cheap test goes first.
    if (text.size() < 5 || text == kNullPlaceholder)
        return false;
    for (const char* p : kPrefixes)
        if (text.startsWith(QLatin1String(p)))
            return false;
    if (screening == Screening::Full)
        for (const char* s : kSuffixes)
            if (text.endsWith(QLatin1String(s)))
                return false;
    if (text.contains(QLatin1String("://")) || text.contains(u'\\'))
        return false;
    return graphemeCount(text) >= 5;
}

QString KeyedArchive::longestArchivedString(const QByteArray& bytes, Screening screening)
{
    const auto archive = PropertyList::parse(bytes);
    if (!archive || !archive->root().isDictionary())
        return QString();
    const Node objects = archive->root().value("$objects");
    if (!objects.isArray())
        return QString();
    QString best;
    int bestLength = 0;
    const qint64 n = objects.size();
    for (qint64 i = 0; i < n; ++i) {
        const Node item = objects.at(i);
        if (!item.isString())
            continue;
        const QString text = item.string();
        // A text of no more code units than the best one's characters cannot be longer.
        if (text.size() <= bestLength || !isCandidateText(text, screening))
            continue;
        const int length = graphemeCount(text);
        if (length > bestLength) {
            best = text;
            bestLength = length;
        }
    }
    return best;
}

std::optional<qint64> KeyedArchive::indexFromDescription(const QString& description)
{
    static const QString kMarker = QStringLiteral("value = ");
    const qsizetype start = description.indexOf(kMarker);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + kMarker.size();
    const qsizetype end = description.indexOf(u'}', from);
    if (end < 0)
        return std::nullopt;
    qsizetype a = from;
    qsizetype b = end;
    while (a < b && (description[a] == u' ' || description[a] == u'\t'))
        ++a;
    while (b > a && (description[b - 1] == u' ' || description[b - 1] == u'\t'))
        --b;
    if (a == b)
        return std::nullopt;
    bool negative = false;
    if (description[a] == u'+' || description[a] == u'-') {
        negative = description[a] == u'-';
        ++a;
    }
    if (a == b)
        return std::nullopt;
    // Accumulate as a negative number so the full range of a signed 64-bit value fits.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (qsizetype i = a; i < b; ++i) {
        const QChar c = description[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == kMin)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<qint64> KeyedArchive::archiveUIDIndex(Node value)
{
    switch (value.type()) {
    case PropertyList::Type::None:
        return std::nullopt;
    case PropertyList::Type::Uid: {
        const quint64 uid = *value.uid();
        if (uid > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(uid);
    }
    case PropertyList::Type::Integer:
        return value.integer();
    case PropertyList::Type::Boolean:
        return *value.boolean() ? 1 : 0;
    case PropertyList::Type::Real: {
        const double d = *value.real();
        // Truncated like an integer reading of the number; out-of-range numbers have no index.
        if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    case PropertyList::Type::String:
        return indexFromDescription(value.string());
    default:
        // Containers, data and dates never describe themselves in the reference form.
        return std::nullopt;
    }
}

Node KeyedArchive::resolve(Node reference, Node objects)
{
    const auto index = archiveUIDIndex(reference);
    if (!index || *index < 0 || *index >= objects.size())
        return Node();
    return objects.at(*index);
}

std::optional<QString> KeyedArchive::resolveArchivedString(Node reference, Node objects)
{
    const Node target = resolve(reference, objects);
    if (!target.isString())
        return std::nullopt;
    return target.string();
}

std::optional<double> KeyedArchive::resolveArchivedTime(Node reference, Node objects)
{
    const Node target = resolve(reference, objects);
    if (!target.isDictionary())
        return std::nullopt;
    const Node time = target.value("NS.time");
    const auto t = time.type();
    if (t != PropertyList::Type::Integer && t != PropertyList::Type::Real)
        return std::nullopt;
    return time.real();
}

} // namespace bc
