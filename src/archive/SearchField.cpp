#include "archive/SearchField.h"

#include "platform/L10n.h"
#include "ui/PlainButton.h"
#include "ui/ViewStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace bc {

SearchField::SearchField(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("searchField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(px(8), px(5), px(6), px(5));
    row->setSpacing(px(6));
    m_glass = new QLabel(this);
    m_glass->setFixedSize(px(14), px(14));
    row->addWidget(m_glass);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(L10n::text("toolbar.search.placeholder"));
    m_edit->setFont(ViewStyle::font(13));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setClearButtonEnabled(false);
    row->addWidget(m_edit, 1);
    m_clear = new PlainButton(QStringLiteral("xmark.circle.fill"), QString(), this);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setSymbolSize(12);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setFixedSize(px(18), px(18));
    row->addWidget(m_clear);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        updateClear();
        emit textEdited(t);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_edit->clear();
        updateClear();
        emit textEdited(QString());
    });
    applyPalette();
    updateClear();
}

QString SearchField::text() const { return m_edit->text(); }

void SearchField::setText(const QString& text)
{
    if (m_edit->text() != text)
        m_edit->setText(text);
    updateClear();
}

void SearchField::updateClear() { m_clear->setVisible(!m_edit->text().isEmpty()); }

void SearchField::applyPalette()
{
    m_glass->setPixmap(ViewStyle::tinted(QStringLiteral("magnifyingglass"), px(13), ViewStyle::secondary(palette()), devicePixelRatioF()));
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(pal);
}

void SearchField::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange)
        applyPalette();
}

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), px(7), px(7));
    p.fillPath(path, ViewStyle::controlBackground(palette()));
    const bool focused = m_edit->hasFocus();
    p.setPen(QPen(focused ? ViewStyle::withAlpha(ViewStyle::accent(palette()), 0.7)
                          : ViewStyle::withAlpha(palette().color(QPalette::WindowText), 0.1),
        focused ? 1.5 : 1));
    p.drawPath(path);
}

} // namespace bc
