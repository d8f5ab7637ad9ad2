#pragma once
// A block of plain text for the help pages: wraps at word boundaries, and inside a word only
// where the word alone is wider than the line, so no text is ever cut or runs past its element.
// Its height follows its width. Markers such as ** or backticks are shown as typed; only
// setBoldRanges() makes parts bold. The colour is resolved when painted, so the text follows the
// appearance.

#include "ui/Ui.h"

#include <QHash>
#include <QList>
#include <QTextLayout>
#include <QWidget>
#include <memory>

namespace bc {

class HelpText : public QWidget {
    Q_OBJECT
public:
    HelpText(const QString& text, const QFont& font, ui::Tint tint = ui::Tint::primary, qreal opacity = 1.0,
        QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Characters [start, start + length) in the bold weight of the font.
    void setBoldRanges(const QList<std::pair<int, int>>& ranges);
    void setTint(ui::Tint tint, qreal opacity = 1.0);
    ui::Tint tint() const { return m_tint; }
    // Horizontal placement of the lines (leading by default).
    void setAlignment(Qt::Alignment alignment);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Lays the text out in a line width; returns the height of the lines.
    qreal layOut(QTextLayout& layout, qreal lineWidth) const;
    void prepare(QTextLayout& layout) const;
    // The text laid out in a line width, kept for painting at that width.
    const QTextLayout& layoutFor(int lineWidth) const;
    void invalidate();

    QString m_text;
    QList<std::pair<int, int>> m_bold;
    ui::Tint m_tint;
    qreal m_opacity;
    Qt::Alignment m_alignment = Qt::AlignLeading;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable qreal m_layoutHeight = 0;
    mutable int m_naturalWidth = -1;
    mutable int m_naturalHeight = 0;
    // Heights by width, margins included.
    mutable QHash<int, int> m_heights;
};

} // namespace bc
