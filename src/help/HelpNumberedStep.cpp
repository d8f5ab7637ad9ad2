/*
 * Lays out one step row: the number formatted through numberKey(), right-aligned in a column at
 * least 18 pixels wide, and the step's text taking the remaining width. number() and text() read
 * back what the two labels show.
 */
#include "help/HelpNumberedStep.h"

#include "help/HelpText.h"
#include "platform/L10n.h"

#include <QHBoxLayout>

namespace bc {

QString HelpNumberedStep::numberKey() { return QStringLiteral("%lld."); }

HelpNumberedStep::HelpNumberedStep(qint64 n, const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The format key is used by L10n::format directly rather than through HelpPage::localized.
    // That is why HelpPage::addStep records it with noteKey.
    m_number = new HelpText(L10n::format(numberKey(), n), ui::body(), ui::Tint::secondary);
    m_number->setAlignment(Qt::AlignTrailing);
    // An 18 wide column; a number that needs more keeps its full width.
    const QSize natural = m_number->sizeHint();
    // For example, a natural width of 12 gives a column of 18, while a natural width of 25 stays
    // at 25.
    m_number->setFixedSize(std::max(18, natural.width()), natural.height());
    // Top alignment keeps the number level with the text's first line when the text wraps onto
    // several lines.
    row->addWidget(m_number, 0, Qt::AlignTop);
    m_text = new HelpText(text, ui::body());
    row->addWidget(m_text, 1);
}

QString HelpNumberedStep::number() const { return m_number->text(); }

QString HelpNumberedStep::text() const { return m_text->text(); }

} // namespace bc
