/*
 * Formats dates for display by reading the locale's long date and time patterns, cutting them into
 * tokens and dropping or rewriting fields, then letting QLocale format with the result. tokenize
 * feeds dropFields, the two medium patterns and qtPattern, and each of these joins token texts
 * back into a pattern. dateTime, time and format convert the moment to the zone before formatting,
 * so the wall clock shown is that zone's. Day keys are handed to time2001 unchanged.
 */
#include "ui/DateFormats.h"

#include "platform/Time2001.h"

#include <QList>
#include <functional>

namespace bc {

namespace {

// A pattern cut into its pieces: runs of one letter, quoted text (with its quotes), other text.
struct Token {
    // Field text is always a run of one ASCII letter; Quoted text keeps its quotes, so joining the
    // texts of all tokens rebuilds a valid pattern.
    enum Kind { Field, Quoted, Literal } kind;
    QString text;
};

// Example: "EEE d 'de' MMM" gives Field "EEE", Literal " ", Field "d", Literal " ", Quoted "'de'",
// Literal " ", Field "MMM". Joining the texts gives back the pattern, except that a quote left
// open is closed.
QList<Token> tokenize(const QString& pattern)
{
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    while (i < n) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            qsizetype j = i + 1;
            // Kept as two characters, so the rebuilt pattern still holds an escaped quote.
            if (j < n && pattern.at(j) == u'\'') { // '' is one quote
                out.append({ Token::Quoted, QStringLiteral("''") });
                i = j + 1;
                continue;
            }
            while (j < n) {
                if (pattern.at(j) == u'\'') {
                    // Inside quoted text a doubled quote is an escaped quote and does not end the
                    // run.
                    if (j + 1 < n && pattern.at(j + 1) == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // With no closing quote, j reaches n and end is clamped to n. The closing quote is
            // then added below, and a lone quote at the very end becomes "''".
            const qsizetype end = std::min(j + 1, n);
            QString quoted = pattern.mid(i, end - i);
            if (!quoted.endsWith(u'\'') || quoted.size() == 1)
                quoted += u'\'';
            out.append({ Token::Quoted, quoted });
            i = end;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype j = i;
            while (j < n && pattern.at(j) == c)
                ++j;
            out.append({ Token::Field, pattern.mid(i, j - i) });
            i = j;
        } else {
            qsizetype j = i;
            // A literal run stops at a quote or an ASCII letter; letters outside ASCII stay in
            // literal text.
            while (j < n && pattern.at(j) != u'\'' && !((pattern.at(j) >= u'a' && pattern.at(j) <= u'z')
                       || (pattern.at(j) >= u'A' && pattern.at(j) <= u'Z')))
                ++j;
            out.append({ Token::Literal, pattern.mid(i, j - i) });
            i = j;
        }
    }
    return out;
}

QString quote(const QString& text) { return u'\'' + text + u'\''; }

// Drops the fields that match and the separators that tie them to their neighbour.
QString dropFields(const QString& pattern, const std::function<bool(const QString&)>& drop)
{
    // Example: dropping "dddd" from "dddd, MMMM d, yyyy" removes the field and the ", " after it,
    // giving "MMMM d, yyyy". Dropping "t" from "h:mm:ss AP t" removes the " " before it.
    QList<Token> tokens = tokenize(pattern);
    for (qsizetype i = 0; i < tokens.size();) {
        if (tokens[i].kind == Token::Field && drop(tokens[i].text)) {
            tokens.removeAt(i);
            // A dropped first field takes the separators after it, and any other field takes the
            // separators before it, so no separator is left dangling at either end.
            if (i == 0) {
                while (!tokens.isEmpty() && tokens[0].kind != Token::Field)
                    tokens.removeAt(0);
            } else {
                while (i > 0 && tokens[i - 1].kind != Token::Field) {
                    tokens.removeAt(i - 1);
                    --i;
                }
            }
            // No increment: after the removals, i already indexes the token that followed the
            // dropped field.
            continue;
        }
        ++i;
    }
    QString out;
    for (const auto& t : tokens)
        out += t.text;
    return out.trimmed();
}

} // namespace

QString DateFormats::dayKey(const QDateTime& dt, const QTimeZone& zone) { return time2001::dayKey(dt, zone); }

std::optional<QDate> DateFormats::parseDayKey(const QString& key) { return time2001::parseDayKey(key); }

QString DateFormats::fullDate(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QLocale::LongFormat);
}

// In Qt patterns "ddd" and "dddd" are weekday names while "d" and "dd" are the day number, so only
// runs of three or more d are dropped. Only a whole "MMMM" field is shortened; "MMM" and "M" pass
// through as they are.
QString DateFormats::mediumDatePattern(const QLocale& locale)
{
    // The long date without its weekday, with the month abbreviated.
    QString pattern = dropFields(locale.dateFormat(QLocale::LongFormat),
        [](const QString& f) { return f.startsWith(u'd') && f.size() >= 3; });
    QString out;
    for (const auto& t : tokenize(pattern))
        out += (t.kind == Token::Field && t.text == QLatin1String("MMMM")) ? QStringLiteral("MMM") : t.text;
    return out;
}

// In Qt patterns "t" is the time zone, in any of its lengths.
QString DateFormats::mediumTimePattern(const QLocale& locale)
{
    // The long time without its time zone.
    return dropFields(locale.timeFormat(QLocale::LongFormat), [](const QString& f) { return f.startsWith(u't'); });
}

QString DateFormats::dateTime(const QDateTime& dt, const QLocale& locale, const QTimeZone& zone)
{
    // Converting first makes the date and the time both show the wall clock of the zone.
    const QDateTime local = dt.toTimeZone(zone);
    return locale.toString(local, mediumDatePattern(locale)) + u' ' + locale.toString(local, mediumTimePattern(locale));
}

QString DateFormats::time(const QDateTime& dt, const QLocale& locale, const QTimeZone& zone)
{
    return locale.toString(dt.toTimeZone(zone), mediumTimePattern(locale));
}

QString DateFormats::dayTitle(const QString& key, const QLocale& locale)
{
    // Any text that is not a day key is returned as it is, so the title is the key itself.
    const auto day = parseDayKey(key);
    if (!day)
        return key;
    return fullDate(*day, locale);
}

// Literal and quoted tokens are copied as they are. Example: "EEE d MMM 'at' h:mm a" becomes "ddd
// d MMM 'at' h:mm AP".
QString DateFormats::qtPattern(const QString& unicodePattern)
{
    QString out;
    for (const auto& t : tokenize(unicodePattern)) {
        if (t.kind != Token::Field) {
            out += t.text;
            continue;
        }
        const QChar c = t.text.at(0);
        const qsizetype n = t.text.size();
        switch (c.unicode()) {
        case 'y':
        case 'u':
        case 'Y':
            // Every count except 2 becomes "yyyy", so "y" and "yyy" also give the full year.
            out += n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'M':
        case 'L':
            // "L" is treated like "M", and the count is capped at 4, so "MMMMM" becomes "MMMM".
            out += QString(std::min<qsizetype>(n, 4), u'M');
            break;
        case 'd':
            out += n == 1 ? QStringLiteral("d") : QStringLiteral("dd");
            break;
        case 'E':
            // Only four E give the full weekday name; any other count gives the short name.
            out += n == 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
            break;
        case 'c':
        case 'e':
            // Shorter c and e fields have no Qt form here, so they are quoted and shown as their
            // letters.
            if (n >= 3)
                out += n == 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
            else
                out += quote(t.text);
            break;
        case 'H':
        case 'k':
            out += n == 1 ? QStringLiteral("H") : QStringLiteral("HH");
            break;
        case 'h':
        case 'K':
            out += n == 1 ? QStringLiteral("h") : QStringLiteral("hh");
            break;
        case 'm':
            out += n == 1 ? QStringLiteral("m") : QStringLiteral("mm");
            break;
        case 's':
            out += n == 1 ? QStringLiteral("s") : QStringLiteral("ss");
            break;
        case 'S':
            // Any count of S becomes Qt's three-digit milliseconds.
            out += QStringLiteral("zzz");
            break;
        case 'a':
            out += QStringLiteral("AP");
            break;
        case 'z':
        case 'Z':
        case 'v':
        case 'V':
        case 'O':
        case 'X':
        case 'x':
            // Every time zone field collapses to Qt's one zone field.
            out += QStringLiteral("t");
            break;
        default:
            // A field Qt has no equivalent for is written as the letters themselves.
            out += quote(t.text);
            break;
        }
    }
    return out;
}

QString DateFormats::format(const QDateTime& dt, const QString& unicodePattern, const QLocale& locale, const QTimeZone& zone)
{
    return locale.toString(dt.toTimeZone(zone), qtPattern(unicodePattern));
}

QString DateFormats::capitalizeWords(const QString& text, const QLocale& locale)
{
    // A word is any run of characters between blanks and line ends.
    QString out;
    // Word case mapping can change the length, so this is only a starting capacity.
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Whitespace is copied one character at a time, so runs of blanks and line breaks stay as
        // they were.
        if (text.at(i).isSpace()) {
            out += text.at(i++);
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && !text.at(j).isSpace())
            ++j;
        const QString word = text.mid(i, j - i);
        // A word that starts with a surrogate pair has both halves upper-cased together. Example:
        // in "7 mar", "7" maps to itself and "mar" becomes "Mar".
        const qsizetype first = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        out += locale.toUpper(word.left(first)) + locale.toLower(word.mid(first));
        i = j;
    }
    return out;
}

} // namespace bc
