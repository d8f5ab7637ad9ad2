#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace bc {

struct DiagnosticEntry {
    enum class Level { info, success, warning, activity };
    enum class Category { ax, usernoted, legacy, cofra, system };

    QUuid id;
    QDateTime timestamp;
    Level level = Level::info;
    Category category = Category::system;
    QString message;

    // "AX", "DB", "Legacy", "Cofra", "System".
    static QString rawValue(Category c);
    // Exactly the five raw values, case-sensitive.
    static std::optional<Category> categoryFromRawValue(const QString& raw);
    static const QList<Category>& allCategories();
};

} // namespace bc
