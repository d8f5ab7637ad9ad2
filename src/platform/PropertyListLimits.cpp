#include "platform/PropertyListLimits.h"

#include "platform/PropertyList.h"

#include <algorithm>
#include <cstring>
#include <optional>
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

// What the tree below one object of a binary list stands for: its container levels (0 for an
// object that holds no other), its objects (itself included) and the bytes of text the reader
// makes of them.
struct TreeSize {
    int depth = 0;
    qint64 objects = 1;
    qint64 textBytes = 0;

    bool withinLimits() const
    {
        return depth <= PropertyList::kMaxDepth && objects <= PropertyList::kMaxObjects
            && textBytes <= PropertyList::kMaxTextBytes;
    }

    // Counts a child's tree in. Sums stop just past the limits, so they cannot overflow however
    // often a tree is counted.
    void add(const TreeSize& child)
    {
        depth = std::max(depth, child.depth);
        objects = std::min(objects + child.objects, PropertyList::kMaxObjects + 1);
        textBytes = std::min(textBytes + child.textBytes, PropertyList::kMaxTextBytes + 1);
    }
};

// A depth-first walk of a binary list's tree from its top object, on a stack of our own. Each
// object is read once; what its tree stands for is kept for every further reference to it, so
// the walk costs what the bytes hold, whatever they stand for. One walk per object.
class TreeWalk {
public:
    explicit TreeWalk(const BinaryObjects& objects)
        : m_objects(objects), m_state(objects.count(), Unseen), m_trees(objects.count())
    {
    }

    bool withinLimits()
    {
        if (!enter(m_objects.top()))
            return false;
        while (!m_stack.empty()) {
            const bool ok = m_stack.back().next < m_stack.back().refs.count ? followNextReference() : closeTop();
            if (!ok)
                return false;
        }
        // The top object's tree, with the levels of objects that lie deeper below a later
        // reference to them than below the first.
        return m_trees[m_objects.top()].withinLimits();
    }

private:
    enum : quint8 { Unseen, Open, Done };
    // An open container: its references and the next one to follow, and its tree so far.
    struct Frame {
        quint64 index;
        BinaryObjects::Contents refs;
        quint64 next = 0;
        TreeSize tree;
    };

    // Reads an object not seen before: a container is opened, anything else is done at once.
    bool enter(quint64 index)
    {
        BinaryObjects::Contents contents;
        if (!m_objects.contents(index, contents))
            return false;
        if (!contents.container) {
            m_state[index] = Done;
            m_trees[index].textBytes
                = static_cast<qint64>(std::min<quint64>(contents.textBytes, PropertyList::kMaxTextBytes + 1));
            return m_trees[index].withinLimits();
        }
        if (m_stack.size() >= static_cast<std::size_t>(PropertyList::kMaxDepth))
            return false; // one level more than allowed
        m_state[index] = Open;
        m_stack.push_back(Frame { index, contents, 0, TreeSize {} });
        return true;
    }

    // Follows the open container's next reference: an object done before, or done now, counts
    // in its tree; a container opened now counts once it is closed.
    bool followNextReference()
    {
        Frame& frame = m_stack.back();
        const quint64 child = m_objects.reference(frame.refs, frame.next++);
        if (child >= m_objects.count() || m_state[child] == Open)
            return false; // a reference to nothing, or an object inside itself
        if (m_state[child] == Unseen && !enter(child))
            return false;
        return m_state[child] != Done || addToOpenContainer(child);
    }

    // Closes the container whose references have all been followed and counts it in the one
    // that holds it.
    bool closeTop()
    {
        Frame done = m_stack.back();
        m_stack.pop_back();
        done.tree.depth += 1;
        m_state[done.index] = Done;
        m_trees[done.index] = done.tree;
        if (!done.tree.withinLimits())
            return false;
        return m_stack.empty() || addToOpenContainer(done.index);
    }

    bool addToOpenContainer(quint64 child)
    {
        TreeSize& tree = m_stack.back().tree;
        tree.add(m_trees[child]);
        return tree.withinLimits();
    }

    const BinaryObjects& m_objects;
    std::vector<quint8> m_state;
    std::vector<TreeSize> m_trees;
    std::vector<Frame> m_stack;
};

// The XML reader's own reading of its input, as far as it decides what the reader builds: where
// markup begins and ends, and which tags open and close arrays and dictionaries. Comments,
// processing instructions, a document type and character data are skipped where the reader
// skips them and as far as it does (quoted text included where the reader skips quoted text);
// what the reader would refuse is refused here too. Checked against libplist 2.2. One reading
// per object.
class XmlReading {
public:
    explicit XmlReading(const QByteArray& bytes) : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()) {}

    bool withinLimits();

private:
    // A tag as the reader reads it: its name (with the '/' of a closing tag, without that of an
    // empty element), whether it is an empty element (<array/>), and the position past its '>'.
    struct Tag {
        std::string_view name;
        bool empty = false;
        const char* end = nullptr;
    };
    // What follows an element: the reading goes on, it ends with the tree within the limits, or
    // the reader would refuse the list (or it exceeds the limits).
    enum class Next { read, stop, refuse };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool startsWith(const char* p, std::string_view word) const
    {
        return static_cast<std::size_t>(m_end - p) >= word.size() && std::memcmp(p, word.data(), word.size()) == 0;
    }

    const char* pastSpace(const char* p) const
    {
        while (p < m_end && isSpace(*p))
            ++p;
        return p;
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
    // A tag from just past its '<'; nullopt when it has no end.
    std::optional<Tag> readTag(const char* p) const;
    // The text of a value element up to and past its closing tag.
    const char* pastText(const char* p, std::string_view name) const;

    // The steps of the reading for each kind of tag. `p` is the position past the tag, moved on
    // past the text of a value element.
    Next closeElement(std::string_view name);
    Next openContainer(const Tag& tag);
    Next readValue(const Tag& tag, const char*& p);

    const char* m_p;
    const char* const m_end;
    // The reader's path of open elements: 'p' for <plist>, 'a' and 'd' for arrays and
    // dictionaries.
    std::vector<char> m_open;
    // The depth of the container that takes the next value: the open arrays and dictionaries,
    // and the top value when it is an empty one (<array/>), which then takes what follows.
    int m_level = 0;
    bool m_haveTop = false;
    qint64 m_elements = 0;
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

std::optional<XmlReading::Tag> XmlReading::readTag(const char* p) const
{
    // Its name, then attributes, whose quoted text may hold '<' and '>'.
    const char* nameEnd = p;
    while (nameEnd < m_end && !isSpace(*nameEnd) && *nameEnd != '<' && *nameEnd != '>')
        ++nameEnd;
    const char* tagEnd = nameEnd < m_end && *nameEnd == '>' ? nameEnd : findAnyQuoted(nameEnd, "<>");
    if (!tagEnd || *tagEnd != '>')
        return std::nullopt;
    const bool empty = tagEnd[-1] == '/';
    const char* nameStop = empty && tagEnd - 1 < nameEnd ? tagEnd - 1 : nameEnd;
    return Tag { std::string_view(p, static_cast<std::size_t>(nameStop - p)), empty, tagEnd + 1 };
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
            p = pastSpace(p + 1 + name.size());
            return p < m_end && *p == '>' ? p + 1 : nullptr;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

XmlReading::Next XmlReading::closeElement(std::string_view name)
{
    const char kind = name == "plist" ? 'p' : name == "array" ? 'a' : name == "dict" ? 'd' : 0;
    if (m_open.empty() || m_open.back() != kind)
        return Next::refuse; // closes what is not open: the reader stops with an error
    m_open.pop_back();
    // Once the top value is closed, the reader reads no further.
    if (kind != 'p' && --m_level == 0)
        return Next::stop;
    return Next::read;
}

XmlReading::Next XmlReading::openContainer(const Tag& tag)
{
    // An empty one (<array/>) is a level too.
    if (m_level + 1 > PropertyList::kMaxDepth)
        return Next::refuse;
    if (!tag.empty) {
        m_open.push_back(tag.name == "array" ? 'a' : 'd');
        ++m_level;
    } else if (!m_haveTop) {
        ++m_level;
    }
    m_haveTop = true;
    return Next::read;
}

XmlReading::Next XmlReading::readValue(const Tag& tag, const char*& p)
{
    static constexpr std::string_view values[] = { "key", "string", "integer", "real", "true", "false", "date", "data" };
    if (std::find(std::begin(values), std::end(values), tag.name) == std::end(values))
        return Next::refuse; // a tag the reader does not know
    if (!tag.empty) {
        p = pastText(p, tag.name);
        if (!p)
            return Next::refuse;
    }
    // A top value that holds no other ends the reading.
    return m_haveTop ? Next::read : Next::stop;
}

bool XmlReading::withinLimits()
{
    const char* p = m_p;
    while (true) {
        p = pastSpace(p);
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
        const std::optional<Tag> tag = readTag(p);
        if (!tag)
            return false;
        p = tag->end;
        Next next = Next::read;
        if (tag->name == "plist")
            m_open.push_back('p');
        else if (tag->name.starts_with('/'))
            next = closeElement(tag->name.substr(1));
        else if (++m_elements > PropertyList::kMaxObjects) // every other element is one object (a key too)
            next = Next::refuse;
        else if (tag->name == "array" || tag->name == "dict")
            next = openContainer(*tag);
        else
            next = readValue(*tag, p);
        if (next != Next::read)
            return next == Next::stop;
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
    return TreeWalk(objects).withinLimits();
}

bool PropertyListLimits::xmlWithinLimits(const QByteArray& bytes)
{
    // Every element below <plist> is one object of the tree (a key too); the text of an XML list
    // is never longer than the list.
    return XmlReading(bytes).withinLimits();
}

} // namespace bc
