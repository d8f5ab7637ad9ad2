#include "platform/PropertyListLimits.h"

#include "platform/PropertyList.h"

#include <algorithm>
#include <cstring>
#include <plist/plist.h>
#include <string_view>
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

// The XML reader's own reading of its input, as far as it decides what the reader builds: where
// markup begins and ends, and which tags open and close arrays and dictionaries. Comments,
// processing instructions, a document type and character data are skipped where the reader
// skips them and as far as it does (quoted text included where the reader skips quoted text);
// what the reader would refuse is refused here too. Checked against libplist 2.2.
class XmlReading {
public:
    explicit XmlReading(const QByteArray& bytes) : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()) {}

    bool withinLimits();

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool startsWith(const char* p, std::string_view word) const
    {
        return static_cast<std::size_t>(m_end - p) >= word.size() && std::memcmp(p, word.data(), word.size()) == 0;
    }

    // Where `terminator` next begins from `p`, passing over text in double quotes when `quoted`;
    // nullptr when it does not (the reader stops there with an error).
    const char* find(const char* p, std::string_view terminator, bool quoted) const
    {
        if (!quoted) {
            const auto found = std::search(p, m_end, terminator.begin(), terminator.end());
            return found == m_end ? nullptr : found;
        }
        for (; p < m_end; ++p) {
            if (startsWith(p, terminator))
                return p;
            if (*p == '"') {
                p = static_cast<const char*>(std::memchr(p + 1, '"', static_cast<std::size_t>(m_end - p - 1)));
                if (!p)
                    return nullptr;
            }
        }
        return nullptr;
    }

    // Where the next of `chars` lies from `p`, passing over text in double quotes.
    const char* findAnyQuoted(const char* p, std::string_view chars) const
    {
        for (; p < m_end; ++p) {
            if (*p == '"') {
                p = static_cast<const char*>(std::memchr(p + 1, '"', static_cast<std::size_t>(m_end - p - 1)));
                if (!p)
                    return nullptr;
                continue;
            }
            if (chars.find(*p) != std::string_view::npos)
                return p;
        }
        return nullptr;
    }

    // Markup other than tags, from just past its '<': the position after it, or nullptr when the
    // reader would refuse it.
    const char* pastSpecialMarkup(const char* p) const;
    // The text of a value element up to and past its closing tag.
    const char* pastText(const char* p, std::string_view name) const;

    const char* m_p;
    const char* const m_end;
};

const char* XmlReading::pastSpecialMarkup(const char* p) const
{
    if (*p == '?') {
        // A processing instruction; the reader looks for its end from the '?' on.
        const char* end = find(p, "?>", true);
        return end ? end + 2 : nullptr;
    }
    if (startsWith(p, "!--")) {
        const char* end = find(p + 3, "-->", false);
        return end ? end + 3 : nullptr;
    }
    if (startsWith(p, "!DOCTYPE")) {
        // Up to its '>', or through an internal subset to "]>".
        const char* end = findAnyQuoted(p + 8, "[>");
        if (end && *end == '[')
            end = find(end, "]>", true);
        return end ? end + (*end == '>' ? 1 : 2) : nullptr;
    }
    return nullptr;
}

const char* XmlReading::pastText(const char* p, std::string_view name) const
{
    // Text, comments and character data up to "</name", white space and '>'. Any other markup
    // stops the reader with an error.
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(m_end - p))))) {
        ++p;
        if (startsWith(p, "!--")) {
            const char* end = find(p + 3, "-->", false);
            if (!end)
                return nullptr;
            p = end + 3;
        } else if (startsWith(p, "![CDATA[")) {
            const char* end = find(p + 8, "]]>", false);
            if (!end)
                return nullptr;
            p = end + 3;
        } else if (startsWith(p, "/") && startsWith(p + 1, name)) {
            p += 1 + name.size();
            while (p < m_end && isSpace(*p))
                ++p;
            return p < m_end && *p == '>' ? p + 1 : nullptr;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

bool XmlReading::withinLimits()
{
    // The reader's path of open elements: 'p' for <plist>, 'a' and 'd' for arrays and
    // dictionaries. `level` is the depth of the container that takes the next value: the open
    // arrays and dictionaries, and the top value when it is an empty one (<array/>), which then
    // takes what follows.
    std::vector<char> open;
    int level = 0;
    bool haveTop = false;
    qint64 elements = 0;
    const char* p = m_p;
    while (true) {
        while (p < m_end && isSpace(*p))
            ++p;
        if (p >= m_end)
            return true;
        if (*p != '<' || ++p >= m_end)
            return false; // text between elements
        if (*p == '?' || *p == '!') {
            p = pastSpecialMarkup(p);
            if (!p)
                return false;
            continue;
        }
        // A tag: its name, then attributes, whose quoted text may hold '<' and '>'.
        const char* nameEnd = p;
        while (nameEnd < m_end && !isSpace(*nameEnd) && *nameEnd != '<' && *nameEnd != '>')
            ++nameEnd;
        const char* tagEnd = nameEnd < m_end && *nameEnd == '>' ? nameEnd : findAnyQuoted(nameEnd, "<>");
        if (!tagEnd || *tagEnd != '>')
            return false;
        const bool empty = tagEnd[-1] == '/';
        std::string_view name(p, static_cast<std::size_t>((empty && tagEnd - 1 < nameEnd ? tagEnd - 1 : nameEnd) - p));
        p = tagEnd + 1;

        if (name == "plist") {
            open.push_back('p');
            continue;
        }
        if (!name.empty() && name.front() == '/') {
            name.remove_prefix(1);
            const char kind = name == "plist" ? 'p' : name == "array" ? 'a' : name == "dict" ? 'd' : 0;
            if (open.empty() || open.back() != kind)
                return false; // closes what is not open: the reader stops with an error
            open.pop_back();
            // Once the top value is closed, the reader reads no further.
            if (kind != 'p' && --level == 0)
                return true;
            continue;
        }
        // Every other element is one object of the tree (a key too).
        if (++elements > PropertyList::kMaxObjects)
            return false;
        if (name == "array" || name == "dict") {
            // An empty one (<array/>) is a level too.
            if (level + 1 > PropertyList::kMaxDepth)
                return false;
            if (!empty) {
                open.push_back(name == "array" ? 'a' : 'd');
                ++level;
            } else if (!haveTop) {
                ++level;
            }
            haveTop = true;
            continue;
        }
        static constexpr std::string_view values[]
            = { "key", "string", "integer", "real", "true", "false", "date", "data" };
        if (std::find(std::begin(values), std::end(values), name) == std::end(values))
            return false; // a tag the reader does not know
        if (!empty) {
            p = pastText(p, name);
            if (!p)
                return false;
        }
        // A top value that holds no other ends the reading.
        if (!haveTop)
            return true;
    }
}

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
    // Every element below <plist> is one object of the tree (a key too); the text of an XML list
    // is never longer than the list.
    return XmlReading(bytes).withinLimits();
}

} // namespace bc
