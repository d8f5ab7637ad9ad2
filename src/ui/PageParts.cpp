/*
 * Assembles the explanatory page pieces from the Ui toolkit. FeatureRow builds its own layout on
 * construction, while pageHeader returns a layout without a parent, which the caller must add to a
 * widget or layout.
 */
#include "ui/PageParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bc {

// Delegates with default metrics.
FeatureRow::FeatureRow(const QString& icon, ui::Tint iconColor, const QString& title, const QString& text, QWidget* parent)
    : FeatureRow(icon, iconColor, title, text, FeatureRowMetrics {}, parent)
{
}

FeatureRow::FeatureRow(const QString& icon, ui::Tint iconColor, const QString& title, const QString& text,
    const FeatureRowMetrics& metrics, QWidget* parent)
    : ui::Box(parent)
{
    setFill(Fill::control);
    setRadius(8);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(14);
    // A fixed-width holder keeps the text column at the same x whatever the symbol's width, across
    // rows with equal metrics.
    auto* iconHolder = new QWidget;
    iconHolder->setFixedWidth(metrics.iconWidth);
    auto* iv = new QVBoxLayout(iconHolder);
    // The top margin together with the stretch below pins the symbol to the top, level with the
    // title, instead of centring it on a long body.
    iv->setContentsMargins(0, metrics.iconTop, 0, 0);
    iv->addWidget(new ui::SymbolView(icon, metrics.iconSize, iconColor), 0, Qt::AlignHCenter | Qt::AlignTop);
    iv->addStretch();
    h->addWidget(iconHolder, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(metrics.textSpacing);
    texts->addWidget(new ui::Label(title, ui::systemFont(13, QFont::DemiBold), ui::Tint::primary, true));
    auto* body = new ui::Label(text, ui::systemFont(12), ui::Tint::secondary, true);
    texts->addWidget(body);
    // Stretch 1 gives the text column all the spare width.
    h->addLayout(texts, 1);
    // A Minimum vertical policy lets the row grow to the height of its wrapped text.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QLayout* pageHeader(const QString& symbol, int symbolSize, ui::Tint tint, const QString& title, const QFont& titleFont,
    const QString& subtitle, int spacing, std::optional<qreal> gradientTo)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(spacing);
    auto* sym = new ui::SymbolView(symbol, symbolSize, tint);
    // The gradient is set only when gradientTo is given.
    if (gradientTo)
        sym->setGradientTo(*gradientTo);
    header->addWidget(sym, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new ui::Label(title, titleFont, ui::Tint::primary, true));
    titles->addWidget(new ui::Label(subtitle, ui::subheadline(), ui::Tint::secondary, true));
    header->addLayout(titles, 1);
    return header;
}

} // namespace bc
