#pragma once
// The apps excluded from capture as the settings hold them now, kept as a parsed snapshot that
// the settings' change notification replaces: a change is seen by the very next question, and a
// question parses nothing. Thread-safe; any thread may ask while another changes the setting.

#include <QSet>
#include <QString>
#include <memory>

namespace bc {

class UserDefaults;

class ExcludedBundleIds {
public:
    explicit ExcludedBundleIds(UserDefaults& defaults);
    ~ExcludedBundleIds();
    ExcludedBundleIds(const ExcludedBundleIds&) = delete;
    ExcludedBundleIds& operator=(const ExcludedBundleIds&) = delete;

    // Whether the stored array holds a string equal to bundleId, whatever else it holds.
    bool holds(const QString& bundleId) const;
    // Whether the stored value is an array of strings only and holds bundleId: the preferences'
    // reading, where any other value is an empty list.
    bool listHolds(const QString& bundleId) const;

private:
    struct Snapshot {
        QSet<QString> strings;   // every string of the stored array
        bool onlyStrings = true; // the stored value is an array of strings only
    };
    struct State;
    std::shared_ptr<const Snapshot> current() const;

    std::shared_ptr<State> m_state;
};

} // namespace bc
