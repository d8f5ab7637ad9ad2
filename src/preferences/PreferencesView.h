#pragma once
// The preferences window's content. For now: the appearance, the welcome guide and the privacy
// notice.

#include <QWidget>

namespace bc {

class NotificationListener;
class PreferencesStore;

class PreferencesView : public QWidget {
    Q_OBJECT
public:
    PreferencesView(PreferencesStore& prefs, NotificationListener& listener, QWidget* parent = nullptr);

private:
    PreferencesStore& m_prefs;
    NotificationListener& m_listener;
};

} // namespace bc
