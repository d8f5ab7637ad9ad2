/*
 * Sends Space and Escape presses from anywhere in the application to the archive window's state,
 * through one application-wide event filter, and only while one of the archive's own windows is
 * active. Other keys, and presses the state declines, go on to their widgets as usual.
 */
#include "archive/ArchiveKeyFilter.h"

#include "archive/ArchiveWindowState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace bc {

ArchiveKeyFilter::ArchiveKeyFilter(ArchiveWindowState& model, std::function<QList<QWidget*>()> ownWindows, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_ownWindows(std::move(ownWindows))
{
}

void ArchiveKeyFilter::install()
{
    if (m_installed)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

bool ArchiveKeyFilter::archiveIsActive() const
{
    QWidget* active = QApplication::activeWindow();
    if (!active)
        return false;
    // The list is asked again on every press, so windows created later count; null entries are
    // skipped.
    for (QWidget* w : m_ownWindows())
        if (w && w->window() == active)
            return true;
    return false;
}

bool ArchiveKeyFilter::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Space)
        return m_model.handleSpace(modifiers);
    if (key == Qt::Key_Escape)
        return m_model.handleEscape();
    return false;
}

bool ArchiveKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Escape)
        return false;
    // A key press is sent along the parent chain while it is ignored; act on its first stop only.
    auto* w = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    // With no focus widget, the press starts at the top-level window, so that is the only stop
    // acted on.
    if (focus ? w != focus : w != w->window())
        return false;
    if (!archiveIsActive())
        return false;
    // The state's answer is returned as is: false lets the press go on to the widget.
    return handleKey(key->key(), key->modifiers());
}

} // namespace bc
