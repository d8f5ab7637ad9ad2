#pragma once
// Pieces of the explanatory pages (onboarding, privacy notice, permission windows): feature rows
// and page headers.

#include "ui/Ui.h"

#include <optional>

class QLayout;

namespace bc {

// Sizes of a feature row's symbol column and text column.
struct FeatureRowMetrics {
    int iconSize = 18;
    int iconWidth = 26;
    int iconTop = 1;
    int textSpacing = 3;
};

// An explanatory row: a coloured symbol, a title and a wrapping text on a rounded background.
class FeatureRow : public ui::Box {
    Q_OBJECT
public:
    FeatureRow(const QString& icon, ui::Tint iconColor, const QString& title, const QString& text, QWidget* parent = nullptr);
    FeatureRow(const QString& icon, ui::Tint iconColor, const QString& title, const QString& text,
        const FeatureRowMetrics& metrics, QWidget* parent = nullptr);
};

// A title-3 heading with a symbol and a subtitle, as the pages and permission windows start. With
// gradientTo, the symbol fades from its tint down to the tint at that opacity.
QLayout* pageHeader(const QString& symbol, int symbolSize, ui::Tint tint, const QString& title, const QFont& titleFont,
    const QString& subtitle, int spacing, std::optional<qreal> gradientTo = std::nullopt);

} // namespace bc
