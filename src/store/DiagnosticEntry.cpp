/*
 * Translates diagnostic categories to their short raw texts and back: the reverse lookup tries
 * each category of allCategories() against rawValue(), so a category left out of that list could
 * never be read back.
 */
#include "store/DiagnosticEntry.h"

namespace bc {

QString DiagnosticEntry::rawValue(Category c)
{
    switch (c) {
    case Category::ax:
        return QStringLiteral("AX");
    case Category::usernoted:
        return QStringLiteral("DB");
    case Category::legacy:
        return QStringLiteral("Legacy");
    case Category::cofra:
        return QStringLiteral("Cofra");
    case Category::system:
        return QStringLiteral("System");
    }
    // Only for a value outside the five cases.
    return {};
}

std::optional<DiagnosticEntry::Category> DiagnosticEntry::categoryFromRawValue(const QString& raw)
{
    for (Category c : allCategories())
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

const QList<DiagnosticEntry::Category>& DiagnosticEntry::allCategories()
{
    static const QList<Category> all { Category::ax, Category::usernoted, Category::legacy, Category::cofra, Category::system };
    return all;
}

} // namespace bc
