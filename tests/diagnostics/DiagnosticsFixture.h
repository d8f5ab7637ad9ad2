#pragma once
// Helpers for the diagnostics window's tests: log entries at chosen times, user-like clicks and
// typing, and waiting for a background action to finish.

#include "support/TestUtil.h"

#include "store/DiagnosticEntry.h"
#include "store/DiagnosticsStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace bctest {

using Level = bc::DiagnosticEntry::Level;
using Category = bc::DiagnosticEntry::Category;

inline bc::DiagnosticEntry logEntry(const QString& message, Category category = Category::system,
    Level level = Level::info, const QDateTime& at = QDateTime::currentDateTime())
{
    return bc::DiagnosticEntry { QUuid::createUuid(), at, level, category, message };
}

// Moves the pointer onto the widget, then clicks it, as a user does.
inline void click(QWidget* w, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint p = at.isNull() ? w->rect().center() : at;
    QTest::mouseMove(w, p);
    QTest::mouseClick(w, button, Qt::NoModifier, p);
    QCoreApplication::processEvents();
}

// Messages of the store's log, newest first.
inline QStringList messages(const bc::DiagnosticsStore& store)
{
    QStringList out;
    for (const auto& e : store.entries())
        out << e.message;
    return out;
}

} // namespace bctest
