#pragma once
// Localised texts by key. The English table lives in resources/strings/en/*.json (one object of
// key -> text per file, merged). A missing key shows the key itself.
//
// format() understands the printf-style forms of the tables: %@ and %s (any text), %d %i %ld %lld %u
// %lu %llu (integers), %f with optional precision (%.1f), %% and positional forms (%1$@, %2$lld).

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace bc {

class L10n {
public:
    static QString text(const QString& key);
    static bool has(const QString& key);

    template <class... Args>
    static QString format(const QString& key, Args&&... args)
    {
        const QVariantList list { QVariant::fromValue(args)... };
        return formatString(textForCount(key, list), list);
    }

    // The key's text, or the text of "<key>.one" when the table has one and the first whole
    // number among the arguments is 1 ("1 notification", not "1 notifications").
    static QString textForCount(const QString& key, const QVariantList& args);

    // Applies the printf-style format to the arguments (see above).
    static QString formatString(const QString& format, const QVariantList& args);
};

} // namespace bc
