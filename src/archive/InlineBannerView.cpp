/*
 * Draws one banner and mirrors an InlineBannerStrip: bind() shows the view with the strip's banner
 * whenever it changes and hides it when there is none, while the close button's dismissRequested
 * signal calls the strip's dismiss. setBanner copies the banner into the labels and an icon
 * pixmap. paintEvent paints the tinted background and bar from the stored style, and style or
 * palette changes rebuild the icon.
 */
#include "archive/InlineBannerView.h"

#include "archive/InlineBannerStrip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace bc {

namespace {

// Maps a banner symbol to a desktop theme icon, falling back to a standard style icon when the
// theme has none; unknown symbols, and the deep-link arrow's fallback, end up with the information
// icon.
QIcon bannerIcon(const QString& symbol, const QStyle* style)
{
    const char* themeName = "dialog-information";
    QStyle::StandardPixmap fallback = QStyle::SP_MessageBoxInformation;
    if (symbol == QLatin1String("questionmark.app")) {
        themeName = "dialog-question";
        fallback = QStyle::SP_MessageBoxQuestion;
    } else if (symbol == QLatin1String("iphone")) {
        themeName = "phone";
        fallback = QStyle::SP_MessageBoxWarning;
    } else if (symbol == QLatin1String("arrow.up.forward.app")) {
        themeName = "go-jump";
    }
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName));
    if (icon.isNull())
        icon = style->standardIcon(fallback);
    return icon;
}

} // namespace

InlineBannerView::InlineBannerView(QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_title(new QLabel(this)), m_subtitle(new QLabel(this)),
      m_close(new QToolButton(this))
{
    // The view paints its own background in paintEvent instead of a styled one.
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    m_icon->setFixedWidth(20);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    for (QLabel* label : { m_title, m_subtitle }) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        texts->addWidget(label);
    }
    QFont titleFont = font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    QFont subFont = font();
    subFont.setPixelSize(11);
    m_subtitle->setFont(subFont);
    // PlaceholderText gives the subtitle the palette's muted text colour.
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    row->addLayout(texts, 1);

    m_close->setAutoRaise(true);
    QIcon close = QIcon::fromTheme(QStringLiteral("window-close"));
    m_close->setIcon(close.isNull() ? style()->standardIcon(QStyle::SP_TitleBarCloseButton) : close);
    m_close->setIconSize(QSize(10, 10));
    m_close->setAccessibleName(tr("Dismiss"));
    connect(m_close, &QToolButton::clicked, this, &InlineBannerView::dismissRequested);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
}

void InlineBannerView::setBanner(const InlineBanner& banner)
{
    m_banner = banner;
    m_title->setText(banner.title);
    m_subtitle->setText(banner.subtitle);
    applyIcon();
    update();
}

void InlineBannerView::applyIcon()
{
    // The pixmap is fixed at 15 by 15 when set, so it has to be rebuilt when the style or theme
    // changes.
    m_icon->setPixmap(bannerIcon(m_banner.icon, style()).pixmap(QSize(15, 15)));
}

void InlineBannerView::bind(InlineBannerStrip& strip)
{
    const auto sync = [this, &strip] {
        if (strip.banner()) {
            setBanner(*strip.banner());
            show();
        } else {
            hide();
        }
    };
    connect(&strip, &InlineBannerStrip::bannerChanged, this, sync);
    connect(this, &InlineBannerView::dismissRequested, &strip, &InlineBannerStrip::dismiss);
    // Runs once now so the view matches a strip that already holds a banner or has none.
    sync();
}

QString InlineBannerView::titleText() const { return m_title->text(); }

QString InlineBannerView::subtitleText() const { return m_subtitle->text(); }

void InlineBannerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor tint = InlineBanner::tint(m_banner.style, palette());
    QColor background = tint;
    // Only the background is translucent, e.g. orange at 0.09 alpha for a warning; the 3-pixel
    // leading bar below keeps the full tint.
    background.setAlphaF(static_cast<float>(InlineBanner::backgroundOpacity(m_banner.style)));
    p.fillRect(rect(), background);
    p.fillRect(QRect(0, 0, 3, height()), tint);
}

void InlineBannerView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        applyIcon();
    QWidget::changeEvent(event);
}

} // namespace bc
