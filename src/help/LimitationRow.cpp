/*
 * Builds one limitation card: a header with the severity mark and the title, an indented
 * description, and an indented workaround line with a check mark. workaroundLine() turns the
 * localized workaround template into plain text plus bold ranges. Pairs of ** in the template mark
 * bold, the workaround text goes where the argument stands, and the ranges are passed to
 * HelpText::setBoldRanges().
 */
#include "help/LimitationRow.h"

#include "help/HelpText.h"
#include "platform/L10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bc {

namespace {

// Stands for the argument while the format's markers are read, so that the argument's own
// characters are never taken for markers.
constexpr QChar argumentMark(0xFFFC);

} // namespace

QString LimitationRow::workaroundKey() { return QStringLiteral("**Workaround:** %@"); }

std::pair<QString, QList<std::pair<int, int>>> LimitationRow::workaroundLine(const QString& workaround)
{
    // The argument is first replaced by one placeholder character, so the marker scan sees only
    // the template's own characters.
    const QString marked = L10n::formatString(L10n::text(workaroundKey()), { QString(argumentMark) });

    // Pairs of ** enclose bold text; a marker without a partner stays as typed.
    QList<qsizetype> markers;
    // Each search starts after the last match, so markers never overlap: "***" yields one marker.
    for (qsizetype i = marked.indexOf(QLatin1String("**")); i >= 0; i = marked.indexOf(QLatin1String("**"), i + 2))
        markers << i;
    // With an odd count the last marker loses its partner: in "**a** b **c" the third ** stays as
    // text.
    if (markers.size() % 2)
        markers.removeLast();

    QString out;
    QList<std::pair<int, int>> bold;
    qsizetype boldStart = -1;
    // Marker positions are in the marked string; bold positions are in the output, which drops the
    // markers and expands the argument.
    for (qsizetype i = 0; i < marked.size();) {
        if (!markers.isEmpty() && markers.first() == i) {
            markers.removeFirst();
            if (boldStart < 0) {
                // Recorded in output coordinates, so removed markers shift nothing.
                boldStart = out.size();
            } else {
                // For the template "**Workaround:** %@" and the workaround "Restart", the output
                // is "Workaround: Restart" with bold range (0, 11).
                bold << std::make_pair(int(boldStart), int(out.size() - boldStart));
                boldStart = -1;
            }
            i += 2;
            continue;
        }
        if (marked[i] == argumentMark) {
            // The argument is inserted whole, so any ** inside it stays as typed.
            out += workaround;
        } else {
            out += marked[i];
        }
        ++i;
    }
    return { out, bold };
}

LimitationRow::LimitationRow(LimitationSeverity severity, const QString& title, const QString& description,
    const QString& workaround, QWidget* parent)
    : ui::Box(parent), m_severity(severity), m_workaround(workaround)
{
    setFill(Fill::control, ui::Tint::accent, 0.5);
    setRadius(8);
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* mark = new ui::SymbolView(symbol(severity), 16, tint(severity));
    mark->setFixedSize(22, 18);
    header->addWidget(mark, 0, Qt::AlignTop);
    m_title = new HelpText(title, ui::headline());
    header->addWidget(m_title, 1);
    card->addLayout(header);

    m_description = new HelpText(description, ui::body(), ui::Tint::primary, 0.85);
    // 32 px is the 22 px mark plus the 10 px header spacing, so the description lines up with the
    // title.
    m_description->setContentsMargins(32, 0, 0, 0);
    card->addWidget(m_description);

    auto* line = new QHBoxLayout;
    // The same 32 px indent lines the workaround up with the title and description.
    line->setContentsMargins(32, 0, 0, 0);
    line->setSpacing(6);
    auto* check = new ui::SymbolView(QStringLiteral("checkmark.circle"), 12, ui::Tint::green);
    check->setFixedSize(16, 16);
    line->addWidget(check, 0, Qt::AlignTop);
    const auto [text, bold] = workaroundLine(workaround);
    m_workaroundLine = new HelpText(text, ui::systemFont(12), ui::Tint::secondary);
    // This must follow the HelpText constructor's text; a later setText() would clear these
    // ranges.
    m_workaroundLine->setBoldRanges(bold);
    line->addWidget(m_workaroundLine, 1);
    card->addLayout(line);
}

QString LimitationRow::title() const { return m_title->text(); }

QString LimitationRow::description() const { return m_description->text(); }

} // namespace bc
