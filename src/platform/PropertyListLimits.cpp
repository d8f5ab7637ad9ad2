#include "platform/PropertyListLimits.h"

#include "platform/PropertyList.h"

#include <cstring>
#include <plist/plist.h>
#include <vector>

namespace bc {

namespace {

constexpr quint64 kHeaderSize = 8;   // "bplist00"
constexpr quint64 kTrailerSize = 32; // sizes, object count, top object, offset table position

// A binary property list's object table, read in place.
class BinaryObjects {
public:
    // What one object holds: for an array, set or dictionary its references to other objects,
    // `count` of them (keys and values), `refSize` bytes each from `at`; for a string or data the
    // bytes of text the reader makes of it.
    struct Contents {
        bool container = false;
        quint64 at = 0;
        quint64 count = 0;
        quint64 textBytes = 0;
    };

    explicit BinaryObjects(const QByteArray& bytes)
        : m_data(reinterpret_cast<const uchar*>(bytes.constData())), m_size(static_cast<quint64>(bytes.size()))
    {
        if (m_size < kHeaderSize + kTrailerSize)
            return;
        const uchar* trailer = m_data + m_size - kTrailerSize;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = number(trailer + 8, 8);
        m_top = number(trailer + 16, 8);
        m_table = number(trailer + 24, 8);
        const quint64 objectsEnd = m_size - kTrailerSize;
        m_valid = m_offsetSize >= 1 && m_offsetSize <= 8 && m_refSize >= 1 && m_refSize <= 8 && m_count > 0
            && m_top < m_count && m_table >= kHeaderSize && m_table <= objectsEnd
            && m_count <= (objectsEnd - m_table) / m_offsetSize;
    }

    bool valid() const { return m_valid; }
    quint64 count() const { return m_count; }
    quint64 top() const { return m_top; }

    // False when the object lies outside the object area or what it holds does not fit there.
    bool contents(quint64 index, Contents& out) const
    {
        out = {};
        const quint64 offset = number(m_data + m_table + index * m_offsetSize, m_offsetSize);
        if (offset < kHeaderSize || offset >= m_table)
            return false;
        const uchar marker = m_data[offset];
        const int type = marker >> 4;
        const bool isArray = type == 0xa || type == 0xb || type == 0xc;
        const bool isDictionary = type == 0xd;
        const bool isBytes = type == 0x4 || type == 0x5 || type == 0x7; // data, ASCII, UTF-8
        const bool isUtf16 = type == 0x6;
        if (!isArray && !isDictionary && !isBytes && !isUtf16)
            return true;
        quint64 count = marker & 0x0f;
        quint64 at = offset + 1;
        if (count == 0x0f) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (at >= m_table || (m_data[at] & 0xf0) != 0x10 || (m_data[at] & 0x0f) > 3)
                return false;
            const quint64 width = quint64(1) << (m_data[at] & 0x0f);
            if (m_table - at - 1 < width)
                return false;
            count = number(m_data + at + 1, static_cast<int>(width));
            at += 1 + width;
        }
        if (isBytes || isUtf16) {
            // A UTF-16 unit becomes at most three bytes of UTF-8 (a pair of them, four).
            const quint64 unit = isUtf16 ? 2 : 1;
            if (count > (m_table - at) / unit)
                return false;
            out.textBytes = isUtf16 ? count * 3 : count;
            return true;
        }
        const quint64 perEntry = isDictionary ? 2 : 1;
        if (count > (m_table - at) / m_refSize / perEntry)
            return false;
        out.container = true;
        out.at = at;
        out.count = count * perEntry;
        return true;
    }

    quint64 reference(const Contents& refs, quint64 i) const
    {
        return number(m_data + refs.at + i * m_refSize, m_refSize);
    }

private:
    static quint64 number(const uchar* p, int bytes)
    {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    const uchar* m_data;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    quint64 m_table = 0;
    bool m_valid = false;
};

bool startsWithAt(const char* p, const char* end, const char* word)
{
    const std::size_t n = std::strlen(word);
    return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, word, n) == 0;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

bool PropertyListLimits::withinLimits(const QByteArray& bytes)
{
    if (plist_is_binary(bytes.constData(), static_cast<uint32_t>(bytes.size())))
        return binaryWithinLimits(bytes);
    return xmlWithinLimits(bytes);
}

bool PropertyListLimits::binaryWithinLimits(const QByteArray& bytes)
{
    const BinaryObjects objects(bytes);
    // Every object a writer puts in the table is part of the tree, so a table of more objects
    // than the tree may hold is refused before anything is set aside for it.
    if (!objects.valid() || objects.count() > static_cast<quint64>(PropertyList::kMaxObjects))
        return false;

    // A depth-first walk from the top object on a stack of our own. Each object is read once;
    // what it stands for (its levels, the objects and the text of its tree) is kept for every
    // further reference to it, so the walk costs what the bytes hold, whatever they stand for.
    enum : quint8 { Unseen, Open, Done };
    struct Tree {
        int depth = 0;       // container levels, 0 for other objects
        qint64 objects = 0;  // objects, itself included
        qint64 textBytes = 0;
    };
    std::vector<quint8> state(objects.count(), Unseen);
    std::vector<Tree> trees(objects.count());
    struct Frame {
        quint64 index;
        BinaryObjects::Contents refs;
        quint64 next = 0;
        Tree tree { 0, 1, 0 };
    };
    std::vector<Frame> stack;

    // Sums stop just past the limits, so they cannot overflow however often a tree is counted.
    const auto addTo = [&](Frame& frame, quint64 child) {
        const Tree& t = trees[child];
        frame.tree.depth = std::max(frame.tree.depth, t.depth);
        frame.tree.objects = std::min(frame.tree.objects + t.objects, PropertyList::kMaxObjects + 1);
        frame.tree.textBytes = std::min(frame.tree.textBytes + t.textBytes, PropertyList::kMaxTextBytes + 1);
    };
    const auto withinLimits = [](const Tree& t) {
        return t.depth <= PropertyList::kMaxDepth && t.objects <= PropertyList::kMaxObjects
            && t.textBytes <= PropertyList::kMaxTextBytes;
    };
    // Reads an object not seen before: a container is opened, anything else is done at once.
    const auto visit = [&](quint64 index) {
        BinaryObjects::Contents contents;
        if (!objects.contents(index, contents))
            return false;
        if (!contents.container) {
            state[index] = Done;
            trees[index] = Tree { 0, 1, static_cast<qint64>(std::min<quint64>(contents.textBytes, PropertyList::kMaxTextBytes + 1)) };
            return withinLimits(trees[index]);
        }
        if (stack.size() >= static_cast<std::size_t>(PropertyList::kMaxDepth))
            return false; // one level more than allowed
        state[index] = Open;
        stack.push_back(Frame { index, contents });
        return true;
    };

    if (!visit(objects.top()))
        return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.refs.count) {
            const quint64 child = objects.reference(frame.refs, frame.next++);
            if (child >= objects.count() || state[child] == Open)
                return false; // a reference to nothing, or an object inside itself
            if (state[child] == Unseen && !visit(child))
                return false;
            if (state[child] == Done) {
                Frame& parent = stack.back(); // `frame` may have moved with the stack
                addTo(parent, child);
                if (!withinLimits(parent.tree))
                    return false;
            }
            continue;
        }
        Frame done = frame;
        stack.pop_back();
        done.tree.depth += 1;
        state[done.index] = Done;
        trees[done.index] = done.tree;
        if (!withinLimits(done.tree))
            return false;
        if (!stack.empty()) {
            addTo(stack.back(), done.index);
            if (!withinLimits(stack.back().tree))
                return false;
        }
    }
    // An object read before may lie deeper below a later reference to it than below the first.
    return withinLimits(trees[objects.top()]);
}

bool PropertyListLimits::xmlWithinLimits(const QByteArray& bytes)
{
    // Counts the open <array> and <dict> elements; an empty one (<array/>) is a level too. Every
    // element below <plist> is one object of the tree (a key too); the text of an XML list is
    // never longer than the list. Markup inside text is escaped, so every such tag is an element.
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    int depth = 0;
    qint64 elements = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        ++p;
        const bool closing = p < end && *p == '/';
        if (closing)
            ++p;
        else if (p < end && isAsciiLetter(*p) && !startsWithAt(p, end, "plist")
            && ++elements > PropertyList::kMaxObjects)
            return false;
        const char* name = startsWithAt(p, end, "array") ? "array" : startsWithAt(p, end, "dict") ? "dict" : nullptr;
        if (!name)
            continue;
        p += std::strlen(name);
        if (p >= end || !(*p == '>' || *p == '/' || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            continue; // another element whose name starts the same way
        if (closing) {
            depth = std::max(0, depth - 1);
            continue;
        }
        const char* tagEnd = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
        if (!tagEnd)
            break;
        if (depth + 1 > PropertyList::kMaxDepth)
            return false;
        if (tagEnd[-1] != '/')
            ++depth;
        p = tagEnd + 1;
    }
    return true;
}

} // namespace bc
