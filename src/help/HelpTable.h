#pragma once
// A bordered text table of a help page. Columns are not measured: the cells of a row share its
// width evenly, whatever their number, and the table spans the page. Every cell wraps, so a
// row grows downwards instead of running past the table.

#include <QList>
#include <QStringList>
#include <QWidget>

namespace bc {

class HelpText;

class HelpTable : public QWidget {
    Q_OBJECT
public:
    HelpTable(const QStringList& headers, const QList<QStringList>& rows, QWidget* parent = nullptr);

    QStringList headers() const { return m_headerTexts; }
    QList<QStringList> rows() const { return m_rowTexts; }
    HelpText* headerCell(int column) const { return m_header.value(column); }
    HelpText* cell(int row, int column) const { return m_rows.value(row).value(column); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Height of each line at a width: the header first, then the body rows.
    const QList<int>& lineHeights(int width) const;
    void place();

    QStringList m_headerTexts;
    QList<QStringList> m_rowTexts;
    QList<HelpText*> m_header;
    QList<QList<HelpText*>> m_rows;
    mutable int m_cachedWidth = -1;
    mutable QList<int> m_cachedHeights;
};

} // namespace bc
