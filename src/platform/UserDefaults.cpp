#include "platform/UserDefaults.h"

#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/Shared.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QVariant>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bc {

namespace {

// Leading-integer parse: optional white space, sign, digits; "12abc" -> 12, "abc" -> 0.
qint64 leadingInteger(const QString& s)
{
    const QString t = s.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    qint64 v = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        v = v * 10 + (t[i].unicode() - u'0');
    }
    return negative ? -v : v;
}

qint64 doubleToInteger(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

// Far beyond any settings file this program writes; a larger one is not read.
constexpr qint64 kMaxSettingsBytes = 8 * 1024 * 1024;

// What reading the settings file came to.
struct SettingsRead {
    enum class Outcome { read, absent, unreadable };
    Outcome outcome = Outcome::read;
    QByteArray data;
    QString reason; // why it is unreadable
};

// Reads the settings file at `path`, after its links. Only a regular file is opened, and without
// waiting: a FIFO or a device there would block the launch or never end. No file there, or a link
// that leads to none yet, is absent settings.
SettingsRead readSettingsFile(const QString& path)
{
    SettingsRead result;
    const auto unreadable = [&result](const QString& reason) {
        result.outcome = SettingsRead::Outcome::unreadable;
        result.reason = reason;
        result.data.clear();
        return result;
    };
    const auto systemError = [](int err) { return QString::fromLocal8Bit(std::strerror(err)); };
    const QString notRegular = QStringLiteral("not a regular file");
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(kMaxSettingsBytes);

    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return unreadable(systemError(errno));
        result.outcome = SettingsRead::Outcome::absent;
        return result;
    }
    if (!S_ISREG(st.st_mode))
        return unreadable(notRegular);
    if (st.st_size > kMaxSettingsBytes)
        return unreadable(tooLarge);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return unreadable(systemError(errno));
    // What was opened is what counts: the name may lead elsewhere since it was looked at, and a
    // file may grow.
    QString problem;
    if (::fstat(fd, &st) != 0)
        problem = systemError(errno);
    else if (!S_ISREG(st.st_mode))
        problem = notRegular;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    while (problem.isEmpty()) {
        const ssize_t n = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = systemError(errno);
        else if (n == 0)
            break;
        else if (result.data.size() + n > kMaxSettingsBytes)
            problem = tooLarge;
        else
            result.data.append(chunk.constData(), n);
    }
    ::close(fd);
    return problem.isEmpty() ? result : unreadable(problem);
}

bool isIntegral(const QJsonValue& v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

// A number's value when it is whole and fits in 64 bits, exactly: numbers parsed or set as
// integers are kept as integers (through a double, ids above 2^53 would change), others are
// doubles. Nothing for a fraction, infinity, or a number out of range.
std::optional<qint64> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const QVariant number = v.toVariant();
    if (number.typeId() == QMetaType::LongLong)
        return number.toLongLong();
    const double d = v.toDouble();
    // -2^63 is the least 64-bit integer, 2^63 the first double above the greatest.
    constexpr double kLimit = 9223372036854775808.0;
    if (!isIntegral(v) || d < -kLimit || d >= kLimit)
        return std::nullopt;
    return static_cast<qint64>(d);
}

} // namespace

UserDefaults::UserDefaults(QString filePath) : m_path(std::move(filePath))
{
    load();
}

QString UserDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brindlecast/defaults.json");
}

UserDefaults& UserDefaults::standard()
{
    return SharedInstance<UserDefaults>::get([] { return std::make_unique<UserDefaults>(standardPath()); });
}

void UserDefaults::load()
{
    if (m_path.isEmpty())
        return;
    // A write killed before it was renamed into place left its temporary file; loading is the
    // start of this run's writing, and none of ours is under way.
    PrivateFile::removeLeftovers(m_path);
    SettingsRead file = readSettingsFile(m_path);
    if (file.outcome == SettingsRead::Outcome::absent)
        return;
    if (file.outcome == SettingsRead::Outcome::unreadable)
        return setAside(file.reason);
    QByteArray& data = file.data;
    // An editor may have put a byte-order mark in front.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QJsonParseError error {};
    const auto doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return setAside(QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        return setAside(QStringLiteral("not a JSON object"));
    m_values = doc.object();
}

void UserDefaults::setAside(const QString& reason)
{
    m_unreadable = UnreadableFile { m_path, {}, reason };
    const QFileInfo info(m_path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString target;
    for (int n = 1; n < 1000; ++n) {
        const QString name = info.completeBaseName() + QStringLiteral("-unreadable-") + stamp
            + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + (info.suffix().isEmpty() ? QString() : u'.' + info.suffix());
        const QString candidate = info.absolutePath() + u'/' + name;
        if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink()) {
            target = candidate;
            break;
        }
    }
    // A plain rename: the bytes stay exactly as they were, and nothing is copied half-way.
    const bool moved = !target.isEmpty()
        && ::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) == 0;
    if (!moved) {
        const QString why = target.isEmpty() ? QStringLiteral("no free name") : QString::fromLocal8Bit(std::strerror(errno));
        m_unreadable->reason += QStringLiteral("; could not be moved aside: ") + why;
        return;
    }
    // A link moved aside keeps leading where it led; only a file of its own is made private.
    if (QFileInfo(target).isFile() && !QFileInfo(target).isSymLink())
        PrivateFile::setModeIfOwned(target, 0600);
    m_unreadable->keptAs = target;
}

void UserDefaults::saveLocked()
{
    // An unreadable file that is still in place is the user's to recover: never written over.
    if (m_path.isEmpty() || (m_unreadable && m_unreadable->keptAs.isEmpty()))
        return;
    PrivateFile::makeFolder(QFileInfo(m_path).absolutePath());
    QString error;
    const bool saved = PrivateFile::write(m_path, QJsonDocument(m_values).toJson(QJsonDocument::Indented), &error,
        PrivateFile::Name::settingsThroughLinks);
    // Only the run's first failure is told; the values stay in memory for the next save.
    if (saved || m_saveFailure)
        return;
    m_saveFailure = SaveFailure { m_path, QFileInfo(m_path).isSymLink() ? paths::resolvedPath(m_path) : m_path, error };
    for (const std::weak_ptr<SaveFailureWatcher>& w : m_saveFailureWatchers) {
        if (const std::shared_ptr<SaveFailureWatcher> watcher = w.lock())
            (*watcher)(*m_saveFailure);
    }
}

void UserDefaults::watchSaveFailure(const std::shared_ptr<SaveFailureWatcher>& watcher)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_saveFailureWatchers, [](const std::weak_ptr<SaveFailureWatcher>& w) { return w.expired(); });
    if (m_saveFailure)
        (*watcher)(*m_saveFailure);
    else
        m_saveFailureWatchers.push_back(watcher);
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QJsonValue UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

void UserDefaults::setValue(const QString& key, const QJsonValue& value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
    saveLocked();
    announceLocked(key);
}

void UserDefaults::setValues(const QJsonObject& values)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        m_values.insert(it.key(), it.value());
    saveLocked();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        announceLocked(it.key());
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_values.remove(key);
    saveLocked();
    announceLocked(key);
}

void UserDefaults::watch(const QString& key, const std::shared_ptr<KeyWatcher>& watcher)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_watches, [](const Watch& w) { return w.watcher.expired(); });
    m_watches.push_back(Watch { key, watcher });
    (*watcher)(m_values.value(key));
}

void UserDefaults::announceLocked(const QString& key)
{
    for (const Watch& w : m_watches) {
        if (w.key != key)
            continue;
        if (const std::shared_ptr<KeyWatcher> watcher = w.watcher.lock())
            (*watcher)(m_values.value(key));
    }
}

qint64 UserDefaults::integer(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isDouble())
        return wholeNumber(v).value_or(doubleToInteger(v.toDouble()));
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isString())
        return leadingInteger(v.toString());
    return 0;
}

std::optional<qint64> UserDefaults::exactInteger(const QString& key) const { return wholeNumber(value(key)); }

double UserDefaults::doubleValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1.0 : 0.0;
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : static_cast<double>(leadingInteger(v.toString()));
    }
    return 0.0;
}

bool UserDefaults::boolean(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0.0;
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        if (s == u"yes" || s == u"true" || s == u"y" || s == u"t")
            return true;
        return leadingInteger(s) != 0;
    }
    return false;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return isIntegral(v) && std::fabs(d) < 9e15 ? QString::number(static_cast<qint64>(d)) : QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

std::optional<QList<qint64>> UserDefaults::integerArray(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        return std::nullopt;
    QList<qint64> out;
    for (const QJsonValue& e : v.toArray()) {
        const std::optional<qint64> n = wholeNumber(e);
        if (!n)
            return std::nullopt;
        out << *n;
    }
    return out;
}

void UserDefaults::setStringArray(const QString& key, const QStringList& v)
{
    setValue(key, QJsonArray::fromStringList(v));
}

void UserDefaults::setIntegerArray(const QString& key, const QList<qint64>& v)
{
    QJsonArray a;
    for (qint64 i : v)
        a.append(i);
    setValue(key, a);
}

} // namespace bc
