#pragma once
// A settings form in the grouped style, the base of every preferences tab: sections one under
// the other, each an optional header above a rounded box whose rows are parted by thin lines.
// The form scrolls when its content is taller than the tab's area.

#include <QString>
#include <QWidget>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace bc {

namespace ui {
class Label;
}

class PreferencesForm : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesForm(QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    // Starts a section; an empty header gives one without a header.
    void addSection(const QString& header = {});
    // Adds a row to the current section and returns it. The row's layout is horizontal unless a
    // vertical one is asked for.
    QWidget* addRow(bool vertical = false);
    // A title with a caption under it (caption font, secondary colour), as the rows start.
    static QVBoxLayout* titleStack(const QString& title, const QString& caption, ui::Label** titleLabel = nullptr);
    static QBoxLayout* rowLayout(QWidget* row);

private:
    QWidget* m_content = nullptr;
    QVBoxLayout* m_sections = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace bc
