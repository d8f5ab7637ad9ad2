#pragma once
// A row of text segments, the current one tinted with the accent colour: the desktop's segmented
// picker. Clicking a segment or pressing Left / Right announces the segment asked for; the owner
// decides whether it becomes current (setCurrentIndex).

#include <QStringList>
#include <QWidget>

namespace bc::ui {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    // `scale` multiplies every size (fonts, padding), for views laid out in scaled design points.
    explicit SegmentedControl(QStringList labels, qreal scale = 1.0, QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index); // -1: no segment is current
    int count() const { return static_cast<int>(m_labels.size()); }
    QRect segmentRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void segmentClicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int s(qreal points) const { return qRound(points * m_scale); }
    QFont segmentFont(bool current) const;
    QList<QRect> segments() const;
    int segmentAt(const QPoint& pos) const;

    QStringList m_labels;
    qreal m_scale;
    int m_current = -1;
    int m_hover = -1;
};

} // namespace bc::ui
