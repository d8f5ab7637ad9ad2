#pragma once
// The archive window's content. For now a plain window that shows how many notifications the
// capture engine has published.

#include <QWidget>

namespace bc {

class NotificationListener;
namespace ui {
class Label;
}

class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(NotificationListener* listener, QWidget* parent = nullptr);

private:
    void refresh();
    NotificationListener* m_listener;
    ui::Label* m_status = nullptr;
};

} // namespace bc
