/*
 * Serves the sheet's app list to the view through custom roles. The apps and the excluded set are
 * each replaced whole. New apps come with a model reset; a new excluded set comes with one
 * dataChanged over every row, limited to ExcludedRole.
 */
#include "preferences/ExcludedAppsModel.h"

namespace bc {

ExcludedAppsModel::ExcludedAppsModel(QObject* parent) : QAbstractListModel(parent) {}

void ExcludedAppsModel::setApps(const QList<AppEntry>& apps)
{
    beginResetModel();
    m_apps = apps;
    endResetModel();
}

void ExcludedAppsModel::setExcluded(const QSet<QString>& bundleIds)
{
    // All rows are signalled, because rows that share a bundle id share its state. An empty list
    // is skipped, since index(-1) would not be a valid index.
    m_excluded = bundleIds;
    if (!m_apps.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_apps.size()) - 1), { ExcludedRole });
}

int ExcludedAppsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_apps.size());
}

QVariant ExcludedAppsModel::data(const QModelIndex& index, int role) const
{
    // An invalid index or a row past the end gives an empty QVariant for every role.
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const AppEntry& app = m_apps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownName(app);
    case BundleIdRole:
        return app.bundleId;
    case AppNameRole:
        return app.appName;
    case ExcludedRole:
        return m_excluded.contains(app.bundleId);
    default:
        return {};
    }
}

} // namespace bc
