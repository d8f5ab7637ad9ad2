#pragma once
// The user's settings: one JSON object per user, keyed exactly like the settings fields.
// Typed readings follow the usual defaults semantics: a number read as bool is "non-zero",
// a string read as an integer is parsed from its leading digits, an absent or unusable value
// reads as 0 / false / empty. Integers are read and written exactly, all 64 bits.
// Thread-safe; every write goes to disk atomically before it returns.
// Temporary files that writes killed half-way left beside the file are removed when it is loaded.
//
// A settings file that cannot be read (not a JSON object, damaged, unreadable, larger than 8 MB,
// or no regular file at all: a FIFO, a device, a folder) is never overwritten: it is moved aside
// next to itself, with the time in its name, before anything is written, and the settings start
// empty. Only a regular file is ever opened. When it cannot be moved, nothing is written in this
// run. A settings file that is a symbolic link stays one: the file it leads to is read and
// written (see PrivateFile); a link that is moved aside is moved as a link.
//
// A save that fails (a read-only folder, where the file or its link's target lies; a full disk)
// keeps the values in memory, and the next change tries again. The first failure of the run is
// kept and told once to whoever watches for it (see watchSaveFailure).
//
// A reader that must not parse a value on every use watches its key: the watcher is told the
// key's value at once and again after every change of it.

#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace bc {

class UserDefaults {
public:
    // A settings file found unreadable when the settings were loaded.
    struct UnreadableFile {
        QString path;     // where it was
        QString keptAs;   // where it is now; empty when it could not be moved (then it is still at path)
        QString reason;   // why it could not be read, or moved
    };

    // A save of the settings file that failed.
    struct SaveFailure {
        QString path;     // the settings file
        QString writtenAt; // the file the save replaces: the path, or where its links lead
        QString reason;   // the system's text
    };

    // filePath empty: memory only (tests).
    explicit UserDefaults(QString filePath = {});

    // $XDG_CONFIG_HOME/Brindlecast/defaults.json, created on first use.
    static UserDefaults& standard();
    static QString standardPath();

    bool contains(const QString& key) const;
    QJsonValue value(const QString& key) const;
    void setValue(const QString& key, const QJsonValue& value);
    // Sets several keys in one write.
    void setValues(const QJsonObject& values);
    void remove(const QString& key);

    qint64 integer(const QString& key) const;
    // The stored number when it is whole (no fraction) and fits in 64 bits, read exactly;
    // nothing for anything else: absent, a text, a bool, a fraction. For values that must not
    // be guessed at.
    std::optional<qint64> exactInteger(const QString& key) const;
    double doubleValue(const QString& key) const;
    bool boolean(const QString& key) const;
    // A string, or a number's text; nullopt for anything else.
    std::optional<QString> string(const QString& key) const;
    // The array when every element is a string; nullopt otherwise.
    std::optional<QStringList> stringArray(const QString& key) const;
    // The array when every element is a whole number within 64 bits, read exactly; nullopt
    // otherwise.
    std::optional<QList<qint64>> integerArray(const QString& key) const;

    void setInteger(const QString& key, qint64 v) { setValue(key, QJsonValue(v)); }
    void setDouble(const QString& key, double v) { setValue(key, QJsonValue(v)); }
    void setBool(const QString& key, bool v) { setValue(key, QJsonValue(v)); }
    void setString(const QString& key, const QString& v) { setValue(key, QJsonValue(v)); }
    void setStringArray(const QString& key, const QStringList& v);
    void setIntegerArray(const QString& key, const QList<qint64>& v);

    // Told a key's value (undefined when absent), with the settings locked: it must not call back
    // into these settings. It runs on the thread that made the change.
    using KeyWatcher = std::function<void(const QJsonValue&)>;
    // Calls *watcher with the key's current value now and after every later change of the key,
    // for as long as the watcher lives; the caller keeps it alive and drops it to stop watching.
    void watch(const QString& key, const std::shared_ptr<KeyWatcher>& watcher);

    QString filePath() const { return m_path; }
    const std::optional<UnreadableFile>& unreadableFile() const { return m_unreadable; }

    // Told the first save of this run that failed, once: at once when it has already happened,
    // otherwise when it happens, on the thread that saved, with the settings locked (it must not
    // call back into these settings). For as long as the watcher lives.
    using SaveFailureWatcher = std::function<void(const SaveFailure&)>;
    void watchSaveFailure(const std::shared_ptr<SaveFailureWatcher>& watcher);

private:
    void load();
    void setAside(const QString& reason);
    void saveLocked();
    void announceLocked(const QString& key);

    struct Watch {
        QString key;
        std::weak_ptr<KeyWatcher> watcher;
    };

    QString m_path;
    std::optional<UnreadableFile> m_unreadable;
    std::optional<SaveFailure> m_saveFailure; // the first of the run
    std::vector<std::weak_ptr<SaveFailureWatcher>> m_saveFailureWatchers;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    std::vector<Watch> m_watches;
};

} // namespace bc
