#pragma once
// One format on the export sheet: the format's symbol over its name on a rounded card that the
// user clicks to choose it. The chosen card is tinted and outlined in the accent colour.

#include "export/ExportFormat.h"

#include <QAbstractButton>

namespace bc {

class FormatCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit FormatCard(ExportFormat format, QWidget* parent = nullptr);

    ExportFormat format() const { return m_format; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // The card's symbol and the key of the format's one-line description.
    static QString symbolName(ExportFormat format);
    static QString descriptionKey(ExportFormat format);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont nameFont() const;

    ExportFormat m_format;
    bool m_selected = false;
};

} // namespace bc
