#pragma once
// A small note: an optional symbol before a wrapping text, both in one tint, in the caption font.
// Either part can be empty (a symbol alone, or a text alone).

#include "ui/Ui.h"

namespace bc {

class NoteLabel : public QWidget {
    Q_OBJECT
public:
    NoteLabel(const QString& symbol, const QString& text, ui::Tint tint, QWidget* parent = nullptr);

    void set(const QString& symbol, const QString& text, ui::Tint tint);
    // Another text under the same symbol and tint.
    void setText(const QString& text) { set(symbol(), text, tint()); }
    QString symbol() const { return m_symbol->symbol(); }
    QString text() const { return m_label->text(); }
    ui::Tint tint() const { return m_label->tint(); }

private:
    ui::SymbolView* m_symbol = nullptr;
    ui::Label* m_label = nullptr;
};

} // namespace bc
