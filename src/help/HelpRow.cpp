/*
 * Lays out an icon row: a fixed-size symbol aligned to the top on the left, and a stretching
 * column with the title above the description. The icon name and tint are stored for the
 * accessors. The title and description are read back from their labels.
 */
#include "help/HelpRow.h"

#include "help/HelpText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bc {

HelpRow::HelpRow(const QString& icon, ui::Tint color, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_color(color)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);

    // Drawn at 16 pixels in the given tint. The fixed 24 by 20 size keeps every row's text column
    // starting at the same x.
    auto* symbol = new ui::SymbolView(icon, 16, color);
    // 24 wide, the symbol 2 below the row's top.
    symbol->setFixedSize(24, 20);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new HelpText(title, ui::headline());
    m_description = new HelpText(description, ui::body(), ui::Tint::secondary);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    // Stretch 1 gives the text column all the spare width, so the description wraps against the
    // row's width.
    row->addLayout(texts, 1);
}

QString HelpRow::title() const { return m_title->text(); }

QString HelpRow::description() const { return m_description->text(); }

} // namespace bc
