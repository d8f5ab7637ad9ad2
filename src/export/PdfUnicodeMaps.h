#pragma once
// Completes the character maps of a PDF document Qt has written, so that characters beyond U+FFFF
// (emoji, mostly) copy out of it as they were drawn.
//
// Qt writes each embedded face with a map from its glyph numbers back to characters, but leaves out
// every glyph that stands for a character beyond the basic plane. The missing entries come from
// the glyph log the drawing filled; they are appended to the document as an incremental update,
// which replaces each map that gains entries under its own object number and leaves every byte
// already written as it is, so the document can be streamed to its file as it is drawn. A map is
// only completed when each entry Qt wrote agrees with the log, so a log that went astray adds
// nothing rather than wrong characters.

#include <QByteArray>
#include <QIODevice>

namespace bc {

class PdfGlyphLog;

// A write-only device that passes everything to another and, once asked, keeps a copy of what is
// written from then on: Qt writes the fonts, their maps and the trailer when the document ends.
class PdfTailRecorder final : public QIODevice {
public:
    explicit PdfTailRecorder(QIODevice& target) : m_target(target) {}

    bool isSequential() const override { return true; }
    void startRecording();
    // What was written since recording started, and its offset in the document.
    const QByteArray& tail() const { return m_tail; }
    qint64 tailOffset() const { return m_tailOffset; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    QIODevice& m_target;
    qint64 m_written = 0;
    qint64 m_tailOffset = 0;
    bool m_recording = false;
    QByteArray m_tail;
};

namespace pdfmaps {

// The incremental update that completes the document's character maps from the log, to append at
// its end; empty when there is nothing to add. `tail` is the end of the document from offset
// `tailOffset`, holding every font object, their maps and the trailer.
QByteArray completion(const QByteArray& tail, qint64 tailOffset, const PdfGlyphLog& log);

} // namespace pdfmaps

} // namespace bc
