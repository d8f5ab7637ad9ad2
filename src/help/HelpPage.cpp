/*
 * Gives every help page one vertical stack and a set of add helpers. Each helper looks up its
 * texts by key, records the keys and appends an element to the page's stack, or to another layout
 * when one is passed. localized() is the one place that both records a key and fetches its text.
 * Keys that an element looks up itself, such as the step number format and the limitation
 * workaround label, are recorded with noteKey. The page reports height-for-width, so its height
 * follows whatever width it is given.
 */
#include "help/HelpPage.h"

#include "help/HelpHeading.h"
#include "help/HelpNumberedStep.h"
#include "help/HelpParagraph.h"
#include "help/HelpRow.h"
#include "help/HelpTable.h"
#include "help/HelpTitle.h"
#include "help/LimitationRow.h"
#include "platform/L10n.h"

#include <QVBoxLayout>

namespace bc {

HelpPage::HelpPage(int spacing, QWidget* parent) : QWidget(parent), m_stack(new QVBoxLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(spacing);
    // A Minimum vertical policy keeps the page from being squeezed below its hinted height.
    // setHeightForWidth lets parent layouts ask heightForWidth for the actual width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize HelpPage::sizeHint() const
{
    // Before the page has a real width (for example 0 while hidden, with a minimum width of 300),
    // the hint uses 300 and heightForWidth(300).
    const int w = std::max(width(), minimumSizeHint().width());
    return { w, heightForWidth(w) };
}

std::pair<ui::Box*, QBoxLayout*> HelpPage::box(const QString& name, ui::Box::Fill fill, ui::Tint tint, qreal opacity,
    qreal radius, QBoxLayout::Direction direction, int padding, int spacing)
{
    // The box has no parent until the caller adds it to a layout. The content layout is installed
    // on the box, which owns it.
    auto* b = new ui::Box;
    b->setObjectName(name);
    b->setFill(fill, tint, opacity);
    b->setRadius(radius);
    auto* layout = new QBoxLayout(direction, b);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    return { b, layout };
}

QString HelpPage::localized(const QString& key)
{
    // The key is recorded even when it has no text, and once per use, so a key used twice appears
    // twice.
    m_usedKeys << key;
    return L10n::text(key);
}

void HelpPage::addTitle(const char* key, QVBoxLayout* to) { target(to)->addWidget(new HelpTitle(localized(key))); }

void HelpPage::addHeading(const char* key, QVBoxLayout* to) { target(to)->addWidget(new HelpHeading(localized(key))); }

void HelpPage::addParagraph(const char* key, QVBoxLayout* to)
{
    target(to)->addWidget(new HelpParagraph(localized(key)));
}

void HelpPage::addRow(const char* icon, ui::Tint color, const char* titleKey, const char* descriptionKey, QVBoxLayout* to)
{
    // The icon is a symbol name passed through as-is, not a key. The title is looked up before the
    // description.
    target(to)->addWidget(new HelpRow(QString::fromUtf8(icon), color, localized(titleKey), localized(descriptionKey)));
}

void HelpPage::addStep(qint64 n, const char* key, QVBoxLayout* to)
{
    // Recorded before localized(key), so the number format key comes just before the step's own
    // key in usedKeys.
    noteKey(HelpNumberedStep::numberKey());
    target(to)->addWidget(new HelpNumberedStep(n, localized(key)));
}

void HelpPage::addLimitation(LimitationSeverity severity, const QString& base, QVBoxLayout* to)
{
    // Three keys are derived from one base. For example, the base "help.limitations.x" gives
    // "help.limitations.x.title", ".desc" and ".workaround", looked up in that order.
    const QString title = localized(base + QStringLiteral(".title"));
    const QString description = localized(base + QStringLiteral(".desc"));
    const QString workaround = localized(base + QStringLiteral(".workaround"));
    noteKey(LimitationRow::workaroundKey());
    target(to)->addWidget(new LimitationRow(severity, title, description, workaround));
}

HelpTable* HelpPage::addTable(std::initializer_list<const char*> headers,
    std::initializer_list<std::initializer_list<const char*>> rows, QVBoxLayout* to)
{
    QStringList headerTexts;
    for (const char* h : headers)
        headerTexts << QString::fromUtf8(h);
    QList<QStringList> rowTexts;
    for (const auto& row : rows) {
        QStringList cells;
        for (const char* c : row)
            cells << QString::fromUtf8(c);
        rowTexts << cells;
    }
    // The header and the rows may have different numbers of cells. HelpTable divides the width
    // separately for each line.
    auto* table = new HelpTable(headerTexts, rowTexts);
    target(to)->addWidget(table);
    return table;
}

} // namespace bc
