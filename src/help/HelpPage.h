#pragma once
// The page of one help section: its elements in one vertical stack, leading-aligned. Pages look
// their texts up by key when they are built and remember every key they used, so a test can
// check that each has a text.

#include "help/LimitationSeverity.h"
#include "ui/Ui.h"

#include <QBoxLayout>
#include <QStringList>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace bc {

class HelpTable;

class HelpPage : public QWidget {
    Q_OBJECT
public:
    // `spacing` is the distance between consecutive elements.
    explicit HelpPage(int spacing = 20, QWidget* parent = nullptr);

    // Every text key the page looked up, in the order of use.
    QStringList usedKeys() const { return m_usedKeys; }

    // The page wraps to the width it is given: its preferred size is its height at that width.
    QSize sizeHint() const override;

protected:
    // The text of a key in the user's language (the key itself when there is none).
    QString localized(const char* key) { return localized(QString::fromUtf8(key)); }
    QString localized(const QString& key);
    // Notes a key that an element looks up itself.
    void noteKey(const QString& key) { m_usedKeys << key; }

    QVBoxLayout* stack() const { return m_stack; }

    // A rounded box filled with `tint` at `opacity` (for Fill::tint) or with `fill` at
    // `opacity`, and the layout of its content: `padding` on all sides, `spacing` between items.
    static std::pair<ui::Box*, QBoxLayout*> box(const QString& name, ui::Box::Fill fill, ui::Tint tint, qreal opacity,
        qreal radius, QBoxLayout::Direction direction, int padding, int spacing);

    // Elements by key, appended to a stack (the page's own unless another is given).
    void addTitle(const char* key, QVBoxLayout* to = nullptr);
    void addHeading(const char* key, QVBoxLayout* to = nullptr);
    void addParagraph(const char* key, QVBoxLayout* to = nullptr);
    void addRow(const char* icon, ui::Tint color, const char* titleKey, const char* descriptionKey,
        QVBoxLayout* to = nullptr);
    void addStep(qint64 n, const char* key, QVBoxLayout* to = nullptr);
    // A card from the keys "<base>.title", "<base>.desc" and "<base>.workaround".
    void addLimitation(LimitationSeverity severity, const QString& base, QVBoxLayout* to = nullptr);
    // A table of literal English cells, the same in every language.
    HelpTable* addTable(std::initializer_list<const char*> headers,
        std::initializer_list<std::initializer_list<const char*>> rows, QVBoxLayout* to = nullptr);

private:
    QVBoxLayout* target(QVBoxLayout* to) const { return to ? to : m_stack; }

    QVBoxLayout* m_stack;
    QStringList m_usedKeys;
};

} // namespace bc
