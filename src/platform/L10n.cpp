/*
 * Builds a key-to-text table once, from every JSON file in the English resource folder, and fills
 * the looked-up texts with arguments in printf style. text() and has() read that table.
 * textForCount() picks the ".one" text from the first integer argument. formatString() walks the
 * format once, copying plain characters and putting an argument, taken by position or in turn, in
 * place of each conversion it knows.
 */
#include "platform/L10n.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace bc {

namespace {

const QHash<QString, QString>& table()
{
    // A function-local static, so it is built on the first call. Files are read in name order, and
    // insert() replaces, so a key found in both a.json and b.json keeps b.json's text.
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> out;
        const QDir dir(QStringLiteral(":/strings/en"));
        for (const QString& name : dir.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            // An unreadable file adds nothing. A file that is not a JSON object gives an empty
            // object and also adds nothing, and a value that is not a string becomes an empty
            // text.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            for (auto it = o.begin(); it != o.end(); ++it)
                out.insert(it.key(), it.value().toString());
        }
        return out;
    }();
    return t;
}

QString argText(const QVariant& v)
{
    // QString::number uses the shortest form with no locale, so 2.50 gives "2.5".
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble());
    return v.toString();
}

} // namespace

QString L10n::text(const QString& key)
{
    const auto& t = table();
    auto it = t.constFind(key);
    return it == t.constEnd() ? key : *it;
}

bool L10n::has(const QString& key) { return table().contains(key); }

QString L10n::textForCount(const QString& key, const QVariantList& args)
{
    // Only the first integer argument decides, and other types are skipped. With args ("Mail", 1)
    // the 1 picks "<key>.one" when the table has it. Without an integer, the plain key is used.
    for (const QVariant& arg : args) {
        switch (arg.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            const QString one = key + QStringLiteral(".one");
            return arg.toLongLong() == 1 && has(one) ? text(one) : text(key);
        }
        default:
            continue;
        }
    }
    return text(key);
}

QString L10n::formatString(const QString& format, const QVariantList& args)
{
    QString out;
    out.reserve(format.size() + 16);
    int next = 0;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        // A lone '%' at the very end is copied as it stands.
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        int j = i + 1;
        if (format[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        // Optional position "N$".
        int position = -1;
        {
            int k = j;
            int num = 0;
            while (k < n && format[k].isDigit()) {
                const int digit = format[k++].digitValue();
                // Once num reaches 100000, further digits are read but ignored.
                num = num < 100000 ? num * 10 + digit : num; // no overflow on absurd numbers
            }
            // Digits without a '$' leave j on the first digit, so "%5d" finds '5' as the
            // conversion, copies "%5" and then "d", and takes no argument.
            if (k > j && k < n && format[k] == u'$') {
                // Positions count from 1: "%2$@" reads args[1]. "%0$@" gives -1, so it takes the
                // next argument in turn.
                position = num - 1;
                j = k + 1;
            }
        }
        // Optional precision ".N".
        int precision = -1;
        if (j < n && format[j] == u'.') {
            int k = j + 1;
            int num = 0;
            while (k < n && format[k].isDigit()) {
                const int digit = format[k++].digitValue();
                num = num < 100000 ? num * 10 + digit : num; // no overflow on absurd numbers
            }
            // "%.f" gives precision 0.
            precision = num;
            j = k;
        }
        // Length modifiers.
        while (j < n && (format[j] == u'l' || format[j] == u'h' || format[j] == u'q' || format[j] == u'z'))
            ++j;
        // A format that ends inside a conversion is copied from its '%' to the end.
        if (j >= n) {
            out += format.mid(i);
            break;
        }
        const QChar conv = format[j];
        if (!QStringView(u"@sdiuf").contains(conv)) {
            // Not a conversion we know: keep the text as written; it takes no argument.
            out += format.mid(i, j - i + 1);
            i = j;
            continue;
        }
        // Positional forms don't advance next. A missing argument is an invalid QVariant, which
        // prints as "" for %@, 0 for %d and 0.000000 for %f.
        const int index = position >= 0 ? position : next++;
        const QVariant arg = index >= 0 && index < args.size() ? args[index] : QVariant();
        switch (conv.unicode()) {
        case '@':
        case 's':
            out += argText(arg);
            break;
        case 'd':
        case 'i':
        case 'u':
            out += QString::number(arg.toLongLong());
            break;
        case 'f':
            // The C locale keeps '.' as the decimal point. Precision defaults to 6, as in printf.
            out += QLocale::c().toString(arg.toDouble(), 'f', precision < 0 ? 6 : precision);
            break;
        default:
            break;
        }
        // The loop's ++i then steps past the conversion character.
        i = j;
    }
    return out;
}

} // namespace bc
