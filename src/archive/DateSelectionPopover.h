#pragma once
// The small popup of the selection bar's date button: the quick ranges, then every loaded day
// grouped by month with its count. Choosing an entry hands it back; the caller selects and closes.

#include "archive/DateRangePreset.h"

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace bc {

class PopoverRow;

class DateSelectionPopover : public QWidget {
    Q_OBJECT
public:
    DateSelectionPopover(QStringList availableDates, QHash<QString, int> notificationsPerDay,
        std::function<void(DateRangePreset)> onSelectPreset, std::function<void(const QString&)> onSelectDay,
        QWidget* parent = nullptr);

    // Shows the popup under the anchor widget (its bottom edge is the arrow edge).
    void popup(QWidget* anchor);

    // Rows in the order shown, for tests and keyboard users.
    QList<PopoverRow*> presetRows() const { return m_presetRows; }
    QList<PopoverRow*> dayRows() const { return m_dayRows; }
    bool showsNoData() const { return m_noData != nullptr; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList m_availableDates;
    QHash<QString, int> m_perDay;
    std::function<void(DateRangePreset)> m_onSelectPreset;
    std::function<void(const QString&)> m_onSelectDay;
    QList<PopoverRow*> m_presetRows;
    QList<PopoverRow*> m_dayRows;
    QWidget* m_noData = nullptr;
};

// One clickable entry of the popover: symbol, label and an optional count badge.
class PopoverRow : public QWidget {
    Q_OBJECT
public:
    PopoverRow(QString icon, QString label, std::optional<int> badge, std::function<void()> action,
        QWidget* parent = nullptr);
    const QString& label() const { return m_label; }
    std::optional<int> badge() const { return m_badge; }
    void trigger();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return { sizeHint().width() / 2, sizeHint().height() }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QString m_icon;
    QString m_label;
    std::optional<int> m_badge;
    std::function<void()> m_action;
    bool m_hovered = false;
};

} // namespace bc
