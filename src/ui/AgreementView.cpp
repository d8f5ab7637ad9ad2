#include "ui/AgreementView.h"

#include "ui/AgreementText.h"

#include <QTextEdit>
#include <QVBoxLayout>

namespace bc {

AgreementView::AgreementView(int textMargin, QWidget* parent) : ui::Box(parent), m_text(new QTextEdit)
{
    setFill(Fill::text);
    setStroke(ui::Tint::secondary, 0.2);
    setRadius(6);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_text->setObjectName(QStringLiteral("agreementText"));
    m_text->setReadOnly(true);
    m_text->setAcceptRichText(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(ui::systemFont(11));
    m_text->document()->setDocumentMargin(textMargin);
    m_text->setPlainText(agreementText());
    // The frame's fill shows through. No style sheet: one would keep the text and its scroll bar
    // in the colours of the appearance it was polished in.
    m_text->setAutoFillBackground(false);
    m_text->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_text);
}

} // namespace bc
