#pragma once
// Space and Escape for the archive window, seen before any widget gets them: Space (without
// Shift, Control, Alt or Meta) toggles the preview of the focused row, Escape outside selection
// mode clears the focus and closes the preview. Both are taken only while the archive window or
// its preview sheet is the active window; every other window gets its keys untouched.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace bc {

class ArchiveWindowState;

class ArchiveKeyFilter : public QObject {
    Q_OBJECT
public:
    // ownWindows lists the windows whose keys the archive takes (the window and its preview).
    ArchiveKeyFilter(ArchiveWindowState& model, std::function<QList<QWidget*>()> ownWindows, QObject* parent = nullptr);

    // Installs the filter on the application once; later calls do nothing.
    void install();

    // The decision for one key press; true when the archive used it up.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool archiveIsActive() const;

    ArchiveWindowState& m_model;
    std::function<QList<QWidget*>()> m_ownWindows;
    bool m_installed = false;
};

} // namespace bc
