#pragma once
// What every export writer returns instead of throwing: the written file, or a message ready to
// show to the user.

#include <QString>

namespace bc {

class ExportResult {
public:
    static ExportResult success(QString path) { return ExportResult(true, std::move(path), {}); }
    static ExportResult failure(QString message) { return ExportResult(false, {}, std::move(message)); }

    bool isSuccess() const { return m_ok; }
    // The file that was written (success only).
    const QString& path() const { return m_path; }
    // The complete message for the user (failure only).
    const QString& message() const { return m_message; }

private:
    ExportResult(bool ok, QString path, QString message)
        : m_ok(ok), m_path(std::move(path)), m_message(std::move(message))
    {
    }
    bool m_ok;
    QString m_path;
    QString m_message;
};

} // namespace bc
