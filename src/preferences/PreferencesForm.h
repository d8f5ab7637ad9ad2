#pragma once
// A settings form in the grouped style, the base of every preferences tab: sections one under
// the other, each an optional header above a rounded box whose rows are parted by thin lines.
// The form scrolls when its content is taller than the tab's area.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

class QBoxLayout;
class QComboBox;
class QScrollArea;
class QVBoxLayout;

namespace bc {

class PreferencesForm : public QWidget {
    Q_OBJECT
public:
    // The items of a menu picker in order: label key and value; a null key is a separator.
    using Choices = QList<std::pair<const char*, qint64>>;

    explicit PreferencesForm(QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }
    // The height the form's content takes at this width, without scrolling.
    int contentHeightFor(int width) const;

protected:
    // Starts a section; an empty header gives one without a header.
    void addSection(const QString& header = {});
    // Adds a row to the current section and returns it. The row's layout is horizontal unless a
    // vertical one is asked for.
    QWidget* addRow(bool vertical = false);
    // A row that starts with a title over its caption (none when empty) and ends with `control`;
    // `below` (a note), when given, goes under the whole row.
    QWidget* addTitledRow(const QString& title, const QString& caption, QWidget* control, QWidget* below = nullptr,
        Qt::Alignment controlAlignment = Qt::AlignVCenter);
    // A row of explanatory text, wrapped, in the caption font and the secondary colour.
    QWidget* addTextRow(const QString& text);
    static QBoxLayout* rowLayout(QWidget* row);
    // A menu picker of fixed width over the choices. Only a choice of the user's reaches
    // `chosen`: showing a value (showChoice) never writes it back.
    QComboBox* menuPicker(const Choices& choices, int width, const QString& name, std::function<void(qint64)> chosen);
    // Selects the value's item; a value that is not among the choices selects none.
    static void showChoice(QComboBox* picker, qint64 value);

private:
    // A title with a caption under it (caption font, secondary colour), as the rows start; an
    // empty caption leaves the title alone.
    static QVBoxLayout* titleStack(const QString& title, const QString& caption);

    QWidget* m_content = nullptr;
    QVBoxLayout* m_sections = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace bc
