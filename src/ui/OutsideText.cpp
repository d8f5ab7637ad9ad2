/*
 * Builds display text in one pass: truncates it to maxChars, then filters each UTF-16 unit between
 * a first-strong isolate and its pop. plainToolTip escapes any text that Qt would guess is rich
 * text.
 */
#include "ui/OutsideText.h"

#include <QTextDocument>

namespace bc::ui {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool isBidiControl(char16_t c)
{
    // Covers the embeddings and overrides U+202A to U+202E and the isolates U+2066 to U+2069. The
    // isolate pair added by outsideText is written outside the filtering loop, so it is kept.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x0085; }

} // namespace

QString outsideText(const QString& text, Lines lines, qsizetype maxChars)
{
    qsizetype take = text.size();
    bool cut = false;
    if (maxChars >= 0 && take > maxChars) {
        take = maxChars;
        // Stepping back avoids splitting a surrogate pair, so take can end up at maxChars - 1.
        if (take > 0 && text.at(take - 1).isHighSurrogate())
            --take;
        cut = true;
    }

    QString out;
    // The three extra characters are the isolate, the ellipsis and the pop.
    out.reserve(take + 3);
    out += QChar(kFirstStrongIsolate);
    for (qsizetype i = 0; i < take; ++i) {
        const char16_t c = text.at(i).unicode();
        if (isBidiControl(c))
            continue;
        if (isLineBreak(c)) {
            if (lines == Lines::single) {
                out += u' ';
            } else if (c == u'\r' && i + 1 < take && text.at(i + 1) == u'\n') {
                continue; // CR LF is one break
            } else {
                out += u'\n';
            }
        } else if (c == u'\t') {
            out += u' ';
        } else if (c < 0x20) {
            // U+2400 plus the code gives its control picture, for example 0x01 becomes U+2401. Tab
            // and line breaks are handled earlier, so they never reach this branch.
            out += QChar(char16_t(0x2400 + c)); // the control picture of the character
        } else if (c == 0x7F) {
            out += QChar(char16_t(0x2421));
        } else if (c >= 0x80 && c <= 0x9F) {
            out += QChar(char16_t(0xFFFD));
        } else {
            out += QChar(c);
        }
    }
    if (cut)
        out += QChar(char16_t(0x2026));
    out += QChar(kPopDirectionalIsolate);
    return out;
}

QString plainToolTip(const QString& text)
{
    // Escaping the text and wrapping it in <qt> forces rich-text mode, so the escaped characters
    // show literally.
    return Qt::mightBeRichText(text) ? QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped()) : text;
}

} // namespace bc::ui
