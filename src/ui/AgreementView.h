#pragma once
// The end-user agreement in a framed, scrolling, read-only text view: the onboarding's
// agreement page and the help's about page show it alike, from the one built-in text.

#include "ui/Ui.h"

class QTextEdit;

namespace bc {

class AgreementView : public ui::Box {
    Q_OBJECT
public:
    // `textMargin` is the space around the text inside the frame.
    explicit AgreementView(int textMargin, QWidget* parent = nullptr);

    QTextEdit* text() const { return m_text; }

private:
    QTextEdit* m_text;
};

} // namespace bc
