/*
 * Lays out a tab's settings as a scrolling column of sections. addSection opens a new boxed group
 * and makes it the current one, and addRow and the helpers built on it append to that group, with
 * a divider between rows. Sections are inserted before a closing stretch, so they stack from the
 * top. menuPicker keeps each choice's value as item data: the user's picks reach a callback, and
 * showChoice selects an item by value without calling it.
 */
#include "preferences/PreferencesForm.h"

#include "platform/L10n.h"
#include "ui/Ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace bc {

PreferencesForm::PreferencesForm(QWidget* parent) : QWidget(parent)
{
    m_content = new QWidget;
    m_sections = new QVBoxLayout(m_content);
    m_sections->setContentsMargins(20, 16, 20, 16);
    m_sections->setSpacing(14);
    // This stretch must stay the last item, since addSection inserts each section just before it.
    m_sections->addStretch();
    m_scroll = ui::scrollArea(m_content);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_scroll);
}

int PreferencesForm::contentHeightFor(int width) const
{
    // Uses height-for-width when the content supports it, so wrapping labels are measured at the
    // given width. Otherwise it falls back to the plain size hint height.
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
}

void PreferencesForm::addSection(const QString& header)
{
    auto* section = new QVBoxLayout;
    section->setSpacing(6);
    if (!header.isEmpty()) {
        auto* label = new ui::Label(header, ui::systemFont(12, QFont::DemiBold), ui::Tint::secondary);
        label->setContentsMargins(4, 0, 4, 0);
        section->addWidget(label);
    }
    auto* box = new ui::Box;
    box->setFill(ui::Box::Fill::control);
    box->setStroke(ui::Tint::primary, 0.08);
    box->setRadius(8);
    // m_rows now points at this box's layout, so later rows go into this section.
    m_rows = new QVBoxLayout(box);
    m_rows->setContentsMargins(0, 2, 0, 2);
    m_rows->setSpacing(0);
    section->addWidget(box);
    // Sections stack above the closing stretch.
    m_sections->insertLayout(m_sections->count() - 1, section);
}

QWidget* PreferencesForm::addRow(bool vertical)
{
    // A row added before any section opens one without a header.
    if (!m_rows)
        addSection();
    // Every row but the first gets a divider before it, inset 10 on each side.
    if (m_rows->count() > 0) {
        auto* line = new QWidget;
        auto* ll = new QHBoxLayout(line);
        ll->setContentsMargins(10, 0, 10, 0);
        ll->addWidget(new ui::Divider);
        m_rows->addWidget(line);
    }
    auto* row = new QWidget;
    // The cast gives both branches a common type.
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(row)) : new QHBoxLayout(row);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(vertical ? 6 : 10);
    m_rows->addWidget(row);
    return row;
}

QWidget* PreferencesForm::addTitledRow(const QString& title, const QString& caption, QWidget* control, QWidget* below,
    Qt::Alignment controlAlignment)
{
    // A vertical row: the title-and-control line on top, with the optional note below it.
    QWidget* row = addRow(true);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    // The title stack takes the spare width, and the control keeps its own size at the given
    // alignment.
    line->addLayout(titleStack(title, caption), 1);
    line->addWidget(control, 0, controlAlignment);
    rowLayout(row)->addLayout(line);
    if (below)
        rowLayout(row)->addWidget(below);
    return row;
}

QWidget* PreferencesForm::addTextRow(const QString& text)
{
    QWidget* row = addRow();
    rowLayout(row)->addWidget(new ui::Label(text, ui::caption(), ui::Tint::secondary, true));
    return row;
}

QComboBox* PreferencesForm::menuPicker(const Choices& choices, int width, const QString& name,
    std::function<void(qint64)> chosen)
{
    auto* picker = new QComboBox;
    picker->setObjectName(name);
    picker->setFixedWidth(width);
    for (const auto& [key, value] : choices) {
        // A null key inserts a separator, which carries no item data.
        if (key)
            picker->addItem(L10n::text(QString::fromLatin1(key)), value);
        else
            picker->insertSeparator(picker->count());
    }
    connect(picker, &QComboBox::activated, this, [picker, chosen = std::move(chosen)](int index) {
        const QVariant value = picker->itemData(index);
        // Separators have an invalid QVariant and are skipped. activated fires only for the user's
        // own choice.
        if (value.isValid())
            chosen(value.toLongLong());
    });
    return picker;
}

// findData gives -1 for a value not in the list, and index -1 clears the selection.
void PreferencesForm::showChoice(QComboBox* picker, qint64 value) { picker->setCurrentIndex(picker->findData(value)); }

// Relies on the row having a box layout, as every row from addRow does.
QBoxLayout* PreferencesForm::rowLayout(QWidget* row) { return static_cast<QBoxLayout*>(row->layout()); }

QVBoxLayout* PreferencesForm::titleStack(const QString& title, const QString& caption)
{
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    stack->addWidget(new ui::Label(title, ui::body()));
    if (!caption.isEmpty())
        stack->addWidget(new ui::Label(caption, ui::caption(), ui::Tint::secondary, true));
    return stack;
}

} // namespace bc
