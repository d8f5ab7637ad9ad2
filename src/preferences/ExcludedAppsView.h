#pragma once
// The excluded-apps sheet over the preferences window: every app with notifications in the
// archive, each with a switch. Turning a switch on asks whether to exclude the app only, or to
// exclude it and delete its archived notifications; turning it off includes the app again at
// once. The excluded set lives in the settings; the sheet writes it whole on each change.
//
// The list is read off the main thread each time the sheet is shown; until it arrives (and for
// an archive without apps) the sheet shows its empty state.

#include "store/CofraStore.h"

#include <QDialog>
#include <optional>

class QListView;
class QStackedWidget;

namespace bc {

class AppExclusionRow;
class ExcludedAppsModel;
class PreferencesStore;

namespace ui {
class Button;
class Label;
}

class ExcludedAppsView : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 400;

    explicit ExcludedAppsView(PreferencesStore& prefs, QWidget* parent = nullptr);

    const QList<AppEntry>& apps() const;
    // How many list readings have arrived since the sheet was built.
    int loadCount() const { return m_loadCount; }
    std::optional<AppEntry> pendingExclude() const { return m_pendingExclude; }
    // The confirmation is up exactly while an app waits for the answer.
    bool showConfirmation() const { return m_pendingExclude.has_value(); }

    void loadApps();
    // The row's switch turned on: asks for confirmation; nothing changes yet.
    void beginExclude(const AppEntry& app);
    // The row's switch turned off: the bundle id leaves the excluded set at once.
    void includeApp(const QString& bundleId);
    // The confirmation's three answers.
    void excludeOnly();
    void excludeAndDelete();
    void cancelExclude();

    QListView* listView() const { return m_list; }
    QWidget* emptyState() const { return m_empty; }
    ui::Label* footerCount() const { return m_count; }
    ui::Button* doneButton() const { return m_done; }
    ExcludedAppsModel* model() const { return m_model; }
    // The row of the list's n-th entry, in list coordinates.
    QRect rowRect(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setApps(const QList<AppEntry>& apps);
    void switchClicked(int row);
    void addPendingToExcluded();
    void showExcluded();

    PreferencesStore& m_prefs;
    std::optional<AppEntry> m_pendingExclude;
    int m_loadCount = 0;

    ExcludedAppsModel* m_model = nullptr;
    AppExclusionRow* m_rows = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_empty = nullptr;
    QListView* m_list = nullptr;
    ui::Label* m_count = nullptr;
    ui::Button* m_done = nullptr;
};

} // namespace bc
