#pragma once
// One line of plain text that never wraps: when it is wider than the label, the part at the
// chosen side is replaced by "…" (a long path keeps its start and its file name). The whole text
// is the tooltip.

#include "ui/Ui.h"

namespace bc::ui {

class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, Tint tint, Qt::TextElideMode mode = Qt::ElideMiddle,
        QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    Tint m_tint;
    Qt::TextElideMode m_mode;
};

} // namespace bc::ui
