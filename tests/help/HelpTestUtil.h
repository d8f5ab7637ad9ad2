#pragma once
// Helpers shared by the help window's tests.

#include "help/HelpPage.h"
#include "help/HelpText.h"
#include "help/HelpView.h"
#include "support/fakes/FakeClock.h"

#include <QCoreApplication>
#include <QLayout>
#include <QTest>
#include <QWidget>

namespace bctest {

// Lets queued layout and show events run.
inline void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The items of a page's own stack, in order: a widget, or null for a nested layout.
inline QList<QWidget*> stackItems(const QWidget* page)
{
    QList<QWidget*> out;
    QLayout* layout = page->layout();
    for (int i = 0; i < layout->count(); ++i)
        out << layout->itemAt(i)->widget();
    return out;
}

inline QStringList texts(const QWidget* w)
{
    QStringList out;
    for (const bc::HelpText* t : w->findChildren<bc::HelpText*>())
        out << t->text();
    return out;
}

// A help view on screen, with a clock of its own for the walkthrough's timer.
struct ShownHelpView {
    bc::FakeClock clock;
    bc::HelpView view;

    explicit ShownHelpView(bc::HelpSection section, QSize size = QSize(760, 560)) : view(section, clock)
    {
        view.resize(size);
        view.show();
        settle();
    }
};

// Moves the pointer onto the widget, then clicks it, as a user does.
inline void click(QWidget* w, QPoint at = {})
{
    if (at.isNull())
        at = w->rect().center();
    QTest::mouseMove(w, at);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

} // namespace bctest
