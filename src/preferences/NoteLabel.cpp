/*
 * Shows a size 12 symbol beside a wrapping caption label in one tint, and set() restyles both at
 * once, hiding whichever part it is given empty.
 */
#include "preferences/NoteLabel.h"

#include <QHBoxLayout>

namespace bc {

NoteLabel::NoteLabel(const QString& symbol, const QString& text, ui::Tint tint, QWidget* parent) : QWidget(parent)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(5);
    m_symbol = new ui::SymbolView(symbol, 12, tint);
    m_label = new ui::Label(text, ui::caption(), tint, true);
    h->addWidget(m_symbol, 0, Qt::AlignTop);
    h->addWidget(m_label, 1);
    set(symbol, text, tint);
}

void NoteLabel::set(const QString& symbol, const QString& text, ui::Tint tint)
{
    m_symbol->setSymbol(symbol);
    m_symbol->setTint(tint);
    m_symbol->setVisible(!symbol.isEmpty());
    m_label->setText(text);
    m_label->setTint(tint);
    m_label->setVisible(!text.isEmpty());
}

} // namespace bc
