#pragma once
// The apps of the excluded-apps sheet: the (bundle id, app name) pairs the archive holds, in the
// order the store gave them, each with whether its bundle id is in the excluded set. The same
// bundle id can come twice (notifications archived under two names); both rows share its state.

#include "store/CofraStore.h"

#include <QAbstractListModel>
#include <QSet>

namespace bc {

class ExcludedAppsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { BundleIdRole = Qt::UserRole + 1, AppNameRole, ExcludedRole };

    explicit ExcludedAppsModel(QObject* parent = nullptr);

    // How the sheet names an app: its name, or its bundle id when it has none (as stored, unescaped).
    static QString shownName(const AppEntry& app) { return app.appName.isEmpty() ? app.bundleId : app.appName; }

    void setApps(const QList<AppEntry>& apps);
    void setExcluded(const QSet<QString>& bundleIds);
    const QList<AppEntry>& apps() const { return m_apps; }
    AppEntry entry(int row) const { return m_apps.value(row); }
    bool isExcluded(int row) const { return m_excluded.contains(m_apps.value(row).bundleId); }

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the shown name.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<AppEntry> m_apps;
    QSet<QString> m_excluded;
};

} // namespace bc
