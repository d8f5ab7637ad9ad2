#pragma once
// The preferences window's content: a bar of four tabs across the top and, under it, the grouped
// form of the selected tab. It holds the window's state (selected tab, the database size text,
// the two permission flags, whether the excluded-apps sheet is shown), does the work the window
// does when it appears, resizes its window on a tab change and runs the database backup.
//
// The delegate builds it once and shows the same window on every request, so the state survives
// closing and reopening.

#include "preferences/PrefTab.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVariantAnimation;

namespace bc {

class ExcludedAppsView;
class GeneralTab;
class NotificationListener;
class PermissionsTab;
class PreferencesStore;
class PrefTabItem;
class PrivacyTab;
class StorageTab;

class PreferencesView : public QWidget {
    Q_OBJECT
public:
    using PrefTab = bc::PrefTab;
    static constexpr int kWidth = 480;

    PreferencesView(PreferencesStore& prefs, NotificationListener& listener, QWidget* parent = nullptr);
    ~PreferencesView() override;

    PreferencesStore& prefs() const { return m_prefs; }
    NotificationListener& listener() const { return m_listener; }

    PrefTab selectedTab() const { return m_selectedTab; }
    // A tap on a tab item: shows the tab and resizes the window to it; the selected tab again
    // changes nothing.
    void setSelectedTab(PrefTab tab);
    // "..." until the first size reading of this view has finished.
    QString cofraSize() const { return m_cofraSize; }
    bool showExcludedAppsSheet() const { return m_showExcludedAppsSheet; }
    void setShowExcludedAppsSheet(bool shown);
    bool axEnabled() const { return m_axEnabled; }
    // The capture engine looked for the notification-centre process and found none: live capture
    // has nothing to observe on this desktop, whatever the trust says. Read with axEnabled().
    bool notificationCentreMissing() const { return m_notificationCentreMissing; }
    bool fdaEnabled() const { return m_fdaEnabled; }

    // The window's height for the tab: the tab's own, or taller where the desktop's fonts make its
    // content need more, so that it never scrolls.
    int windowHeightFor(PrefTab tab) const;
    // Animates the window titled like the preferences window to the tab's height, its top edge
    // fixed; nothing happens when there is no such window.
    void resizeWindow(PrefTab tab);
    // Reads the archive file's size off the main thread; the text arrives later.
    void refreshDatabaseSize();
    void refreshPermissions();
    void recheckAccessibility();
    void recheckFullDiskAccess();

    // The backup: a confirmation, the save panel, then the copy off the main thread; a failure,
    // or a destination that is one of the program's own files, shows an alert. One copy at a time.
    void exportBackup();
    void copyBackup(const QString& destination);
    void showBackupError(const QString& message);
    bool isBackupRunning() const { return m_backupRunning; }
    // The proposed file name: "cofra-backup-", the day ("yyyy-MM-dd" in the user's locale), ".db".
    static QString proposedBackupName(const QDate& day = QDate::currentDate());

    PrefTabItem* tabItem(PrefTab tab) const;
    QWidget* tabContent(PrefTab tab) const;
    GeneralTab* generalTab() const { return m_general; }
    StorageTab* storageTab() const { return m_storage; }
    PrivacyTab* privacyTab() const { return m_privacy; }
    PermissionsTab* permissionsTab() const { return m_permissions; }
    ExcludedAppsView* excludedAppsSheet() const;
    QVariantAnimation* resizeAnimation() const { return m_resize; }

signals:
    void selectedTabChanged(bc::PrefTab tab);
    void cofraSizeChanged(const QString& text);
    void permissionsChanged();
    void backupRunningChanged(bool running);
    // After a copy has ended (and after its error alert was asked for).
    void backupFinished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setCofraSize(const QString& text);
    void readAccessibility();

    PreferencesStore& m_prefs;
    NotificationListener& m_listener;
    PrefTab m_selectedTab = PrefTab::general;
    QString m_cofraSize = QStringLiteral("...");
    bool m_showExcludedAppsSheet = false;
    bool m_axEnabled = false;
    bool m_notificationCentreMissing = false;
    bool m_fdaEnabled = false;
    bool m_backupRunning = false;

    QList<PrefTabItem*> m_items;
    QStackedWidget* m_stack = nullptr;
    GeneralTab* m_general = nullptr;
    StorageTab* m_storage = nullptr;
    PrivacyTab* m_privacy = nullptr;
    PermissionsTab* m_permissions = nullptr;
    QPointer<ExcludedAppsView> m_sheet;
    QVariantAnimation* m_resize = nullptr;
};

} // namespace bc
