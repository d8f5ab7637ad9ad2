#pragma once
// One step of the phone walkthrough: a number badge, the step's symbol, the name of the mock
// screen and its caption. The current step is drawn in its colour (filled badge with a white
// number and a soft shadow, tinted background, an arrow at the end); changes of the current
// step fade in and out over 0.3 s.

#include "ui/Ui.h"

#include <QWidget>

class QVariantAnimation;

namespace bc {

class HelpText;

class WalkthroughStepRow : public QWidget {
    Q_OBJECT
public:
    WalkthroughStepRow(int index, const QString& icon, ui::Tint color, const QString& screen, const QString& label,
        QWidget* parent = nullptr);

    // The text key of the badge's number ("%lld").
    static QString numberKey();

    int index() const { return m_index; }
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);
    // 0 while drawn as another step, 1 while drawn as the current one; between during a change.
    qreal emphasis() const { return m_emphasis; }
    QString screen() const;
    QString label() const;
    QString icon() const { return m_icon; }
    // Where the badge's centre is, for the connectors between rows.
    static int badgeCentreX();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_index;
    QString m_icon;
    ui::Tint m_color;
    QString m_number;
    bool m_current = false;
    qreal m_emphasis = 0;
    QVariantAnimation* m_animation;
    QWidget* m_badgeSlot;
    QWidget* m_iconSlot;
    QWidget* m_arrowSlot;
    HelpText* m_screen;
    HelpText* m_label;
};

} // namespace bc
