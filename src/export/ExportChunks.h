#pragma once
// The text and CSV writers build their files piece by piece: text gathers in a buffer that goes
// out, converted to UTF-8, whenever it holds about kChars characters, and once more at the end.
// Pieces end between records, so no character is ever split between two of them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace bc {

// Takes the next piece of a file's bytes; false when they could not be written.
using ExportSink = std::function<bool(QByteArrayView)>;

class ExportChunks {
public:
    static constexpr qsizetype kChars = 256 * 1024;

    explicit ExportChunks(const ExportSink& sink) : m_sink(sink) { m_text.reserve(kChars + kChars / 8); }

    QString& text() { return m_text; }
    // Sends the buffer once it holds a piece's worth; false when the sink failed.
    bool maybeFlush() { return m_text.size() < kChars || flush(); }
    bool flush()
    {
        if (m_text.isEmpty())
            return true;
        const QByteArray bytes = m_text.toUtf8();
        m_text.resize(0); // keeps the capacity for the next piece
        return m_sink(bytes);
    }

    // A sink that collects everything in `out`.
    static ExportSink into(QByteArray& out)
    {
        return [&out](QByteArrayView bytes) {
            out.append(bytes);
            return true;
        };
    }

private:
    const ExportSink& m_sink;
    QString m_text;
};

} // namespace bc
