/*
 * Wraps libplist trees for reading and building. parse() first screens the bytes against size and
 * structure limits, then lets the library read them under C-locale numbers. PropertyList owns one
 * root and frees or deep-copies it; Node only borrows a pointer and checks the node's type before
 * each getter. insert() and append() hand a child's whole tree to the parent through release(), so
 * the child no longer frees it. toBinary() and toXml() copy the library writers' output into a
 * QByteArray.
 */
#include "platform/PropertyList.h"

#include "platform/PropertyListLimits.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <plist/plist.h>

namespace bc {

namespace {

// libplist reads the numbers of XML lists with strtod, which follows the C library's locale, and
// the application sets that from the desktop: under a decimal comma "21.5" would read as 21. The
// parse runs with the C locale's numbers, on the calling thread only (the blobs are decoded on
// several threads at once).
class CNumbers {
public:
    CNumbers()
    {
        // Built once per process and kept for its lifetime; every later parse reuses it.
        static const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
        // uselocale() changes only this thread's locale and returns the one in force before, which
        // the destructor puts back. If newlocale() failed, nothing is changed and nothing is
        // restored.
        m_previous = c ? ::uselocale(c) : locale_t(nullptr);
    }
    ~CNumbers()
    {
        if (m_previous)
            ::uselocale(m_previous);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t m_previous = nullptr;
};

} // namespace

using Node = PropertyList::Node;

PropertyList::Type Node::type() const
{
    if (!m_node)
        return Type::None;
    // Any library type not listed reads as None, so the accessors treat it like a missing node.
    switch (plist_get_node_type(static_cast<plist_t>(m_node))) {
    case PLIST_BOOLEAN: return Type::Boolean;
    case PLIST_UINT: return Type::Integer;
    case PLIST_REAL: return Type::Real;
    case PLIST_STRING: return Type::String;
    case PLIST_ARRAY: return Type::Array;
    case PLIST_DICT: return Type::Dictionary;
    case PLIST_DATE: return Type::Date;
    case PLIST_DATA: return Type::Data;
    case PLIST_UID: return Type::Uid;
    default: return Type::None;
    }
}

QString Node::string() const
{
    if (type() != Type::String)
        return QString();
    uint64_t length = 0;
    const char* p = plist_get_string_ptr(static_cast<plist_t>(m_node), &length);
    // Text longer than an int can count is returned empty rather than cut short.
    if (!p || length > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        return QString();
    return QString::fromUtf8(p, static_cast<qsizetype>(length));
}

QByteArray Node::data() const
{
    if (type() != Type::Data)
        return QByteArray();
    uint64_t length = 0;
    const char* p = plist_get_data_ptr(static_cast<plist_t>(m_node), &length);
    // Empty data comes back as an empty array, the same as a node that is not data, so only type()
    // tells the two apart.
    if (!p || length == 0 || length > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        return QByteArray();
    return QByteArray(p, static_cast<qsizetype>(length));
}

std::optional<qint64> Node::integer() const
{
    if (type() != Type::Integer)
        return std::nullopt;
    uint64_t v = 0;
    // The unsigned value is reinterpreted bit for bit: a stored -1 reads as 0xFFFFFFFFFFFFFFFF and
    // casts back to -1.
    plist_get_uint_val(static_cast<plist_t>(m_node), &v);
    // Binary property lists keep integers as signed 64-bit values.
    return static_cast<qint64>(v);
}

std::optional<double> Node::real() const
{
    const Type t = type();
    // Dereferencing is sound because the type was just checked; integers above 2^53 lose precision
    // as doubles.
    if (t == Type::Integer)
        return static_cast<double>(*integer());
    if (t != Type::Real)
        return std::nullopt;
    double v = 0;
    plist_get_real_val(static_cast<plist_t>(m_node), &v);
    return v;
}

std::optional<bool> Node::boolean() const
{
    if (type() != Type::Boolean)
        return std::nullopt;
    uint8_t v = 0;
    plist_get_bool_val(static_cast<plist_t>(m_node), &v);
    return v != 0;
}

std::optional<quint64> Node::uid() const
{
    if (type() != Type::Uid)
        return std::nullopt;
    uint64_t v = 0;
    plist_get_uid_val(static_cast<plist_t>(m_node), &v);
    return v;
}

Node Node::value(const char* key) const
{
    // A null key gives a missing node instead of reaching the library.
    if (type() != Type::Dictionary || !key)
        return Node();
    return Node(plist_dict_get_item(static_cast<plist_t>(m_node), key));
}

Node Node::at(qint64 index) const
{
    // The index is checked against size() before it is narrowed to uint32_t, so a negative or too
    // large index never wraps.
    if (type() != Type::Array || index < 0 || index >= size())
        return Node();
    return Node(plist_array_get_item(static_cast<plist_t>(m_node), static_cast<uint32_t>(index)));
}

qint64 Node::size() const
{
    switch (type()) {
    case Type::Array: return plist_array_get_size(static_cast<plist_t>(m_node));
    case Type::Dictionary: return plist_dict_get_size(static_cast<plist_t>(m_node));
    default: return 0;
    }
}

PropertyList::~PropertyList()
{
    // Frees the whole tree, so every Node taken from it dangles afterwards.
    if (m_root)
        plist_free(static_cast<plist_t>(m_root));
}

// A deep copy: the two lists then own separate trees, and Nodes taken from `other` stay tied to
// `other`.
PropertyList::PropertyList(const PropertyList& other)
    : m_root(other.m_root ? plist_copy(static_cast<plist_t>(other.m_root)) : nullptr)
{
}

PropertyList& PropertyList::operator=(const PropertyList& other)
{
    // Builds the copy first, then move-assigns it, which frees the old tree.
    if (this != &other)
        *this = PropertyList(other);
    return *this;
}

// The moved-from list holds no tree: isNull() is true, type() is None and both writers give empty
// bytes.
PropertyList::PropertyList(PropertyList&& other) noexcept : m_root(other.m_root) { other.m_root = nullptr; }

PropertyList& PropertyList::operator=(PropertyList&& other) noexcept
{
    if (this != &other) {
        if (m_root)
            plist_free(static_cast<plist_t>(m_root));
        m_root = other.m_root;
        other.m_root = nullptr;
    }
    return *this;
}

// The caller takes ownership of the returned tree; this list becomes null and will not free it.
void* PropertyList::release()
{
    void* r = m_root;
    m_root = nullptr;
    return r;
}

std::optional<PropertyList> PropertyList::parse(const QByteArray& bytes)
{
    // Cheap checks run first. The kMaxBytes cap also keeps the size within the uint32_t that
    // plist_from_memory takes.
    if (bytes.isEmpty() || bytes.size() > kMaxBytes || !PropertyListLimits::withinLimits(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    {
        // The C numbers last only for this block, so the thread's locale is restored before the
        // result is built.
        const CNumbers numbers;
        plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    }
    // Failure is judged by whether a root was produced.
    if (!root)
        return std::nullopt;
    return PropertyList(root);
}

PropertyList PropertyList::dictionary() { return PropertyList(plist_new_dict()); }
PropertyList PropertyList::array() { return PropertyList(plist_new_array()); }
PropertyList PropertyList::string(const QString& text) { return PropertyList(plist_new_string(text.toUtf8().constData())); }
// Stores the qint64 bit pattern, which integer() reads back unchanged: -5 round-trips as -5.
PropertyList PropertyList::integer(qint64 value) { return PropertyList(plist_new_uint(static_cast<uint64_t>(value))); }
PropertyList PropertyList::real(double value) { return PropertyList(plist_new_real(value)); }
PropertyList PropertyList::boolean(bool value) { return PropertyList(plist_new_bool(value ? 1 : 0)); }
PropertyList PropertyList::data(const QByteArray& bytes)
{
    return PropertyList(plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size())));
}
PropertyList PropertyList::uid(quint64 value) { return PropertyList(plist_new_uid(value)); }

PropertyList& PropertyList::insert(const char* key, PropertyList value)
{
    // A value that is not taken is destroyed when the call returns and frees its own tree, so a
    // rejected insert leaks nothing.
    if (type() == Type::Dictionary && key && !value.isNull())
        plist_dict_set_item(static_cast<plist_t>(m_root), key, static_cast<plist_t>(value.release()));
    return *this;
}

PropertyList& PropertyList::append(PropertyList value)
{
    // Same ownership rule as insert(): the element is released into the array only when it is
    // accepted.
    if (type() == Type::Array && !value.isNull())
        plist_array_append_item(static_cast<plist_t>(m_root), static_cast<plist_t>(value.release()));
    return *this;
}

namespace {

// The tree written by one of the library's writers, as bytes; `release` frees the writer's buffer.
template <typename Write, typename Release>
QByteArray written(plist_t root, Write write, Release release)
{
    // A null root, as in a default or moved-from list, gives empty bytes without calling the
    // writer.
    if (!root)
        return QByteArray();
    char* out = nullptr;
    uint32_t length = 0;
    write(root, &out, &length);
    // The bytes are copied before the writer's buffer is released, so the result owns its data.
    QByteArray bytes(out, static_cast<qsizetype>(length));
    release(out);
    return bytes;
}

} // namespace

QByteArray PropertyList::toBinary() const
{
    return written(static_cast<plist_t>(m_root), plist_to_bin, plist_to_bin_free);
}

QByteArray PropertyList::toXml() const
{
    return written(static_cast<plist_t>(m_root), plist_to_xml, plist_to_xml_free);
}

} // namespace bc
