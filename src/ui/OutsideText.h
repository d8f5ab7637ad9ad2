#pragma once
// Text from outside the program (app names, titles, bodies, log lines) as the windows show it.
// Any app or website can put bidirectional controls into a notification and make "ppA" read as
// "App", or a control character that the font draws as nothing. What the user sees is therefore:
// the text with its embedding, override and isolate controls dropped, other control characters
// drawn as visible control pictures, and the whole field isolated so it cannot reorder the text
// around it. The stored text, search and exports keep the original.

#include <QString>

namespace bc::ui {

enum class Lines {
    single, // line breaks become spaces: titles, names, one-line log rows, menu items
    keep,   // line breaks stay: bodies shown on several lines
};

// The text ready to show. With maxChars >= 0, at most that many characters of the text are taken
// (never half a surrogate pair), followed by "…" when some were left out.
QString outsideText(const QString& text, Lines lines = Lines::single, qsizetype maxChars = -1);

// Characters of a name (an app's name or identifier) that a window shows. Names are short, but a
// notification read without its separators can have a whole text as its app's name.
constexpr qsizetype kNameChars = 256;

// A tool tip that shows the text as it is. Tool tips guess rich text: without this, a name like
// "<b>x</b>" would be read as markup.
QString plainToolTip(const QString& text);

} // namespace bc::ui
