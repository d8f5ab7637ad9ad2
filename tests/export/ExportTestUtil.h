#pragma once
// Shared by the export tests: notifications in a fixed time zone, the expected files, a canvas
// that records what the PDF layout draws, and the poppler tools that read the written PDFs.

#include "support/NotificationBuilder.h"
#include "support/TestUtil.h"

#include "export/PdfCanvas.h"
#include "store/CapturedNotification.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>
#include <cerrno>
#include <cstring>

namespace bcexport {

inline const char* kZone = "Europe/Berlin";

inline QDateTime at(int y, int mo, int d, int h, int mi, int s, const char* zone = kZone)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(zone));
}

using bctest::notification;

// Six notifications over three days around midnight, in the order a caller might hand them over
// (not sorted): quotes, separators, line breaks, a carriage return, an empty title and body, a
// private app's notification, two of the same second.
inline QList<bc::CapturedNotification> mixedNotifications()
{
    return {
        notification().app("Messages", "com.apple.MobileSMS").title("Anna").body("See you at 8; bring \"the\" cake").at(at(2026, 3, 6, 0, 0, 15)),
        notification().app("Mail", "com.apple.mail").title("Invoice, March").body("Line one\nLine two").at(at(2026, 3, 5, 23, 59, 30)),
        notification().app("Bank", "com.example.bank").title("Code 123").body("Your code is 123").at(at(2026, 3, 6, 8, 1, 2)),
        notification().app("Reminders", "com.apple.reminders").at(at(2026, 3, 4, 9, 0, 0)),
        notification().app("Weird;App", "").title("a;b").body("x\ry").at(at(2026, 3, 5, 12, 0, 0)),
        notification().app("Notes", "com.apple.notes").title("  padded\t").body("comma, only").at(at(2026, 3, 5, 12, 0, 0)),
    };
}
inline const char* kPrivateBundle = "com.example.bank";

// The system's description of an error number, as the writers append it to their messages.
inline QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

inline QByteArray fixture(const QString& name)
{
    return bctest::fileBytes(bctest::sourceDir() + QStringLiteral("/tests/export/fixtures/") + name);
}

// With BC_SHOTS_DIR set, a copy of a written file is kept there for looking at.
inline void keepForLooking(const QString& path, const QString& name)
{
    const QString shots = qEnvironmentVariable("BC_SHOTS_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    QFile::remove(shots + "/" + name);
    QFile::copy(path, shots + "/" + name);
}

// The test's own locale for the user's default one; restored afterwards.
class ScopedDefaultLocale {
public:
    explicit ScopedDefaultLocale(const QLocale& locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

struct ToolOutput {
    bool ran = false;
    int exitCode = -1;
    QString out;
};

// Runs a poppler tool (pdfinfo, pdftotext) on a file.
inline ToolOutput runTool(const QString& tool, const QStringList& args)
{
    ToolOutput r;
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return r;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(60000))
        return r;
    r.ran = true;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

// Records what the PDF layout draws, page by page.
class RecordingCanvas : public bc::PdfCanvas {
public:
    struct Item {
        enum Kind { Fill, Rounded, Line, Text } kind = Fill;
        bc::PdfRect rect;        // fills; for lines x1, y1 in x, y and x2, y2 in width, height
        qreal radius = 0;
        qreal lineWidth = 0;
        QColor color;
        QString text;
        bc::PdfFont font;
        qreal top = 0;           // texts: x in rect.x, width in rect.width
        bc::PdfAlign align = bc::PdfAlign::left;
    };
    struct Page {
        QList<Item> items;
        bool ended = false;
    };

    void beginPage() override { pages.append(Page {}); }
    void fillRect(const bc::PdfRect& r, const QColor& c) override
    {
        Item i;
        i.rect = r;
        i.color = c;
        add(i);
    }
    void fillRoundedRect(const bc::PdfRect& r, qreal radius, const QColor& c) override
    {
        Item i;
        i.kind = Item::Rounded;
        i.rect = r;
        i.radius = radius;
        i.color = c;
        add(i);
    }
    void strokeLine(qreal x1, qreal y1, qreal x2, qreal y2, qreal w, const QColor& c) override
    {
        Item i;
        i.kind = Item::Line;
        i.rect = { x1, y1, x2, y2 };
        i.lineWidth = w;
        i.color = c;
        add(i);
    }
    void text(const QString& t, const bc::PdfFont& f, const QColor& c, qreal x, qreal top, qreal width,
        bc::PdfAlign align) override
    {
        Item i;
        i.kind = Item::Text;
        i.rect = { x, 0, width, 0 };
        i.color = c;
        i.text = t;
        i.font = f;
        i.top = top;
        i.align = align;
        add(i);
    }
    void endPage() override
    {
        if (!pages.isEmpty())
            pages.last().ended = true;
    }

    // Texts of a page, in drawing order.
    QStringList texts(int page) const
    {
        QStringList out;
        for (const Item& i : pages.at(page).items)
            if (i.kind == Item::Text)
                out << i.text;
        return out;
    }
    // The first text item of a page whose text is `text`, or nullptr.
    const Item* findText(int page, const QString& text) const
    {
        for (const Item& i : pages.at(page).items)
            if (i.kind == Item::Text && i.text == text)
                return &i;
        return nullptr;
    }

    QList<Page> pages;
    bool drawnOutsidePage = false;

private:
    void add(const Item& item)
    {
        if (pages.isEmpty() || pages.last().ended)
            drawnOutsidePage = true;
        else
            pages.last().items.append(item);
    }
};

} // namespace bcexport
