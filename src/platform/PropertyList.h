#pragma once
// Property lists (binary or XML) behind a small value type over libplist. A PropertyList owns
// its tree; a PropertyList::Node is a read-only view into a tree that lives as long as its owner.

#include <QByteArray>
#include <QString>
#include <optional>

namespace bc {

class PropertyList {
public:
    enum class Type { None, Boolean, Integer, Real, String, Array, Dictionary, Date, Data, Uid };

    // A view of one value inside a tree. A default or missing node has Type::None.
    class Node {
    public:
        Node() = default;
        explicit Node(void* raw) : m_node(raw) {}

        Type type() const;
        bool isNull() const { return m_node == nullptr; }
        bool isDictionary() const { return type() == Type::Dictionary; }
        bool isArray() const { return type() == Type::Array; }
        bool isString() const { return type() == Type::String; }
        bool isData() const { return type() == Type::Data; }

        // The value when the node has that type; the empty value or nullopt otherwise.
        QString string() const;
        QByteArray data() const;
        std::optional<qint64> integer() const;
        std::optional<double> real() const;       // also of an integer
        std::optional<bool> boolean() const;
        std::optional<quint64> uid() const;

        // Dictionary entry (missing node when absent or not a dictionary).
        Node value(const char* key) const;
        // Array element (missing node when out of range or not an array).
        Node at(qint64 index) const;
        // Number of array elements or dictionary entries; 0 for other types.
        qint64 size() const;

        void* raw() const { return m_node; }

    private:
        void* m_node = nullptr;
    };

    PropertyList() = default;
    ~PropertyList();
    PropertyList(const PropertyList& other);
    PropertyList& operator=(const PropertyList& other);
    PropertyList(PropertyList&& other) noexcept;
    PropertyList& operator=(PropertyList&& other) noexcept;

    // Limits on what parse() accepts. Property lists come from outside (other apps' notification
    // records): the library's reader recurses once per level of nesting and reads an object
    // anew for every reference to it (building its node and copying its text each time), so a
    // few hundred bytes can stand for millions of objects. Input larger, deeper, or standing for
    // more objects or text than this is refused before the library sees it; what is accepted
    // decodes in a few milliseconds and some ten megabytes at most.
    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxDepth = 256;            // arrays and dictionaries inside each other
    static constexpr qint64 kMaxObjects = 100000;    // objects of the tree the reader would build
    static constexpr qint64 kMaxTextBytes = kMaxBytes; // its strings (as UTF-8) and data, in bytes

    // Reads a binary or XML property list; nullopt when the bytes are neither, or exceed the
    // limits above.
    static std::optional<PropertyList> parse(const QByteArray& bytes);

    static PropertyList dictionary();
    static PropertyList array();
    static PropertyList string(const QString& text);
    static PropertyList integer(qint64 value);
    static PropertyList real(double value);
    static PropertyList boolean(bool value);
    static PropertyList data(const QByteArray& bytes);
    static PropertyList uid(quint64 value);

    Node root() const { return Node(m_root); }
    Type type() const { return root().type(); }
    bool isNull() const { return m_root == nullptr; }

    // Building: set a dictionary entry / append an array element (ignored for other types).
    PropertyList& insert(const char* key, PropertyList value);
    PropertyList& append(PropertyList value);

    QByteArray toBinary() const;
    QByteArray toXml() const;

private:
    explicit PropertyList(void* raw) : m_root(raw) {}
    void* release();

    void* m_root = nullptr;
};

} // namespace bc
