#pragma once
// The strip that draws one InlineBanner: a tinted background with a full-strength bar along the
// leading edge, the symbol, title and subtitle (plain text), and a dismiss button.

#include "archive/InlineBanner.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace bc {

class InlineBannerStrip;

class InlineBannerView : public QWidget {
    Q_OBJECT
public:
    explicit InlineBannerView(QWidget* parent = nullptr);

    void setBanner(const InlineBanner& banner);
    const InlineBanner& banner() const { return m_banner; }
    // Follows a strip: shown with its banner, hidden without one; the button dismisses it.
    void bind(InlineBannerStrip& strip);

    QString titleText() const;
    QString subtitleText() const;

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyIcon();

    InlineBanner m_banner;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QToolButton* m_close;
};

} // namespace bc
