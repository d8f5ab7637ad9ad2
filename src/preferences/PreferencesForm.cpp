#include "preferences/PreferencesForm.h"

#include "ui/Ui.h"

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
    m_sections->addStretch();
    m_scroll = ui::scrollArea(m_content);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_scroll);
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
    m_rows = new QVBoxLayout(box);
    m_rows->setContentsMargins(0, 2, 0, 2);
    m_rows->setSpacing(0);
    section->addWidget(box);
    // Sections stack above the closing stretch.
    m_sections->insertLayout(m_sections->count() - 1, section);
}

QWidget* PreferencesForm::addRow(bool vertical)
{
    if (!m_rows)
        addSection();
    if (m_rows->count() > 0) {
        auto* line = new QWidget;
        auto* ll = new QHBoxLayout(line);
        ll->setContentsMargins(10, 0, 10, 0);
        ll->addWidget(new ui::Divider);
        m_rows->addWidget(line);
    }
    auto* row = new QWidget;
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(row)) : new QHBoxLayout(row);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(vertical ? 6 : 10);
    m_rows->addWidget(row);
    return row;
}

QBoxLayout* PreferencesForm::rowLayout(QWidget* row) { return static_cast<QBoxLayout*>(row->layout()); }

QVBoxLayout* PreferencesForm::titleStack(const QString& title, const QString& caption, ui::Label** titleLabel)
{
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    auto* t = new ui::Label(title, ui::body());
    stack->addWidget(t);
    stack->addWidget(new ui::Label(caption, ui::caption(), ui::Tint::secondary, true));
    if (titleLabel)
        *titleLabel = t;
    return stack;
}

} // namespace bc
