#pragma once
// Alerts and confirmations. The desktop shows a window-modal message box that does not block
// the caller; the answer arrives through a callback. Tests put a fake in its place that holds
// each alert until the test answers it.
//
// The callback runs on the main thread, at most once; it does not run when the parent window is
// gone before the user answered, and callers still guard what they touch in it.

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace bc {

struct AlertButton {
    enum class Role { normal, cancel, destructive };
    QString text;
    Role role = Role::normal;
};

struct Alert {
    enum class Style { informational, warning, critical };
    Style style = Style::informational;
    QString title;
    QString message; // plain text
    QList<AlertButton> buttons; // the first is the default; none gives one "OK"
};

class Alerts {
public:
    using Answer = std::function<void(int buttonIndex)>;
    virtual ~Alerts() = default;
    // Shows the alert and returns at once; `answer` gets the index of the pressed button
    // (the cancel button's index on Escape).
    virtual void present(QWidget* parent, const Alert& alert, Answer answer = {}) = 0;

    static Alerts& shared();
    static void setShared(std::unique_ptr<Alerts> instance);
};

class DesktopAlerts final : public Alerts {
public:
    void present(QWidget* parent, const Alert& alert, Answer answer) override;
};

} // namespace bc
