#pragma once
// The countdown card: a painted ring that fills while the next poll of the system database
// approaches, and the seconds left (or "idle"). It shows the diagnostics store's countdown and
// has no timer of its own; each new number of seconds moves the ring over one second.

#include <QVariantAnimation>
#include <QWidget>

namespace bc {

class PollCard : public QWidget {
    Q_OBJECT
public:
    // Length of the store's countdown in seconds.
    static constexpr double countdownSeconds = 30.0;

    explicit PollCard(double nextIn, bool isPolling, QWidget* parent = nullptr);

    void setNextIn(double nextIn);
    void setIsPolling(bool isPolling);
    bool isPolling() const { return m_isPolling; }

    // 1 - nextIn / 30 while polling, else 1 (a full ring).
    static double progressFor(double nextIn, bool isPolling);
    double progress() const { return progressFor(m_nextIn, m_isPolling); }
    // The arc as painted now, on its way to progress().
    double shownProgress() const { return m_shown; }
    // "12s" while polling, else "idle".
    QString valueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void moveTo(double target, bool animate);

    double m_nextIn;
    bool m_isPolling;
    double m_shown;
    QVariantAnimation m_animation;
};

} // namespace bc
