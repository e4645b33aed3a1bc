#include "typedstream.h"

#include "utf8.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace TypedStream {

namespace {

constexpr int kStreamerVersion = 4;
constexpr std::string_view kLittleEndianSignature = "streamtyped";
constexpr std::string_view kBigEndianSignature = "typedstream";

// Head bytes, as signed values.
constexpr int kTagInteger2 = -127;    // 0x81
constexpr int kTagInteger4 = -126;    // 0x82
constexpr int kTagFloat = -125;       // 0x83
constexpr int kTagNew = -124;         // 0x84
constexpr int kTagNil = -123;         // 0x85
constexpr int kTagEndOfObject = -122; // 0x86
constexpr int kTagInteger8 = -121;    // 0x87
constexpr int kFirstTag = -128;
constexpr int kLastTag = -111;
constexpr int kFirstReference = -110; // reference number 0

// Real bodies nest a handful of levels (attributed string, attribute dictionary,
// value); anything deeper is hostile or corrupt.
constexpr int kMaxDepth = 64;

// One entry of the table shared by objects, classes and C strings.
struct Entry {
    enum class Kind { Object, Class, CString };
    explicit Entry(Kind kind, std::string_view name = {}) : kind(kind), name(name) {}

    Kind kind;
    std::string_view name;       // a class's name
    int superclass = -1;         // a class's superclass entry
    int objectClass = -1;        // an object's class entry
    int firstObject = -1;        // an object's first field, when it is an object
    std::string_view firstBytes; // an object's first field, when it is a byte string
    bool hasFirstBytes = false;
};

// What the first value of an object's first group turned out to be.
struct FirstField {
    int object = -1;
    std::string_view bytes;
    bool hasBytes = false;
};

class Reader {
public:
    explicit Reader(QByteArrayView data)
        : m_pos(reinterpret_cast<const std::uint8_t*>(data.data())), m_end(m_pos + data.size()),
          // Work is bounded by the input: a few steps per byte for real archives.
          m_budget(64 * std::int64_t(data.size()) + 4096) {
        m_strings.reserve(16);
        m_entries.reserve(16);
    }

    std::optional<QString> attributedStringText() {
        if (!readHeader())
            return std::nullopt;
        // decodeObject: one group of type "@" holding the root object.
        int head;
        std::string_view type;
        if (!readHead(head) || !readSharedString(head, type, false) || type != "@")
            return std::nullopt;
        int root = -1;
        if (!readHead(head) || !readObject(head, 0, root) || root < 0)
            return std::nullopt;
        const Entry& object = m_entries[size_t(root)];
        if (object.kind != Entry::Kind::Object || !isKindOf(object.objectClass, "NSAttributedString"))
            return std::nullopt;
        if (object.firstObject < 0)
            return std::nullopt;
        const Entry& string = m_entries[size_t(object.firstObject)];
        if (string.kind != Entry::Kind::Object || !isKindOf(string.objectClass, "NSString") ||
            !string.hasFirstBytes)
            return std::nullopt;
        return Utf8::decode(QByteArrayView(string.firstBytes.data(), qsizetype(string.firstBytes.size())));
    }

private:
    // ---- bytes and integers

    bool spend() { return --m_budget >= 0; }

    bool readByte(std::uint8_t& byte) {
        if (m_pos >= m_end)
            return false;
        byte = *m_pos++;
        return true;
    }

    bool readHead(int& head) {
        std::uint8_t byte;
        if (!readByte(byte))
            return false;
        head = static_cast<std::int8_t>(byte);
        return true;
    }

    bool readRaw(size_t count, std::uint64_t& value) {
        if (size_t(m_end - m_pos) < count)
            return false;
        value = 0;
        for (size_t i = 0; i < count; ++i) {
            const size_t shift = m_bigEndian ? (count - 1 - i) * 8 : i * 8;
            value |= std::uint64_t(m_pos[i]) << shift;
        }
        m_pos += count;
        return true;
    }

    // An integer whose head byte was read already.
    bool readInteger(int head, bool isSigned, std::int64_t& value) {
        std::uint64_t raw;
        if (head == kTagInteger2) {
            if (!readRaw(2, raw))
                return false;
            value = isSigned ? std::int64_t(std::int16_t(raw)) : std::int64_t(std::uint16_t(raw));
            return true;
        }
        if (head == kTagInteger4) {
            if (!readRaw(4, raw))
                return false;
            value = isSigned ? std::int64_t(std::int32_t(raw)) : std::int64_t(std::uint32_t(raw));
            return true;
        }
        if (head == kTagInteger8) {
            if (!readRaw(8, raw))
                return false;
            // An unsigned value past the signed range turns negative, which no
            // length or reference accepts.
            value = std::int64_t(raw);
            return true;
        }
        if (head >= kFirstTag && head <= kLastTag)
            return false;
        value = head;
        return true;
    }

    bool readInteger(bool isSigned, std::int64_t& value) {
        int head;
        return readHead(head) && readInteger(head, isSigned, value);
    }

    // A length followed by that many bytes, checked against what is left.
    bool readCountedBytes(std::string_view& bytes) {
        std::int64_t length;
        if (!readInteger(false, length) || length < 0 || length > m_end - m_pos)
            return false;
        bytes = std::string_view(reinterpret_cast<const char*>(m_pos), size_t(length));
        m_pos += length;
        return true;
    }

    bool referenceIndex(int head, size_t tableSize, int& index) {
        std::int64_t number;
        if (!readInteger(head, true, number))
            return false;
        const std::int64_t biased = number - kFirstReference;
        if (biased < 0 || biased >= std::int64_t(tableSize))
            return false;
        index = int(biased);
        return true;
    }

    // ---- header

    bool readHeader() {
        std::uint8_t version;
        if (!readByte(version) || version != kStreamerVersion)
            return false;
        std::string_view signature;
        if (!readCountedBytes(signature))
            return false;
        if (signature == kBigEndianSignature)
            m_bigEndian = true;
        else if (signature != kLittleEndianSignature)
            return false;
        std::int64_t systemVersion;
        return readInteger(true, systemVersion);
    }

    // ---- shared tables

    // A shared string: new (counted bytes, remembered) or a reference to one seen
    // before. Nil is allowed only where the caller says so.
    bool readSharedString(int head, std::string_view& string, bool allowNil) {
        if (!spend())
            return false;
        if (head == kTagNil) {
            string = {};
            return allowNil;
        }
        if (head == kTagNew) {
            if (!readCountedBytes(string))
                return false;
            m_strings.push_back(string);
            return true;
        }
        int index;
        if (!referenceIndex(head, m_strings.size(), index))
            return false;
        string = m_strings[size_t(index)];
        return true;
    }

    // A class chain: each new class (name, version) is followed by its superclass,
    // until nil or a reference to a class already read.
    bool readClass(int head, int& index) {
        index = -1;
        int previous = -1; // the class whose superclass comes next
        for (;;) {
            if (!spend())
                return false;
            if (head == kTagNil)
                return true;
            int found;
            if (head == kTagNew) {
                std::string_view name;
                int nameHead;
                std::int64_t version;
                if (!readHead(nameHead) || !readSharedString(nameHead, name, false) || name.empty() ||
                    !readInteger(true, version))
                    return false;
                found = int(m_entries.size());
                m_entries.emplace_back(Entry::Kind::Class, name);
            } else if (!referenceIndex(head, m_entries.size(), found) ||
                       m_entries[size_t(found)].kind != Entry::Kind::Class) {
                return false;
            }
            if (previous >= 0)
                m_entries[size_t(previous)].superclass = found;
            else
                index = found;
            if (head != kTagNew)
                return true;
            previous = found;
            if (!readHead(head))
                return false;
        }
    }

    bool isKindOf(int classIndex, std::string_view name) const {
        // A reference may point back into its own chain; the walk is bounded.
        for (size_t steps = 0; classIndex >= 0 && steps <= m_entries.size(); ++steps) {
            const Entry& entry = m_entries[size_t(classIndex)];
            if (entry.kind != Entry::Kind::Class)
                return false;
            if (entry.name == name)
                return true;
            classIndex = entry.superclass;
        }
        return false;
    }

    // ---- values

    bool readObject(int head, int depth, int& index) {
        index = -1;
        if (!spend() || depth > kMaxDepth)
            return false;
        if (head == kTagNil)
            return true;
        if (head != kTagNew)
            return referenceIndex(head, m_entries.size(), index);

        index = int(m_entries.size());
        m_entries.emplace_back(Entry::Kind::Object);
        int classHead;
        int objectClass;
        if (!readHead(classHead) || !readClass(classHead, objectClass) || objectClass < 0)
            return false;
        m_entries[size_t(index)].objectClass = objectClass;

        bool first = true;
        for (;;) {
            int groupHead;
            if (!readHead(groupHead))
                return false;
            if (groupHead == kTagEndOfObject)
                return true;
            std::string_view type;
            if (!readSharedString(groupHead, type, false) || type.empty())
                return false;
            FirstField field;
            if (!readGroup(type, depth + 1, first ? &field : nullptr))
                return false;
            if (first) {
                Entry& entry = m_entries[size_t(index)];
                entry.firstObject = field.object;
                entry.firstBytes = field.bytes;
                entry.hasFirstBytes = field.hasBytes;
                first = false;
            }
        }
    }

    bool readCString() {
        int head;
        if (!readHead(head))
            return false;
        if (head == kTagNil)
            return true;
        if (head != kTagNew) {
            int index;
            return referenceIndex(head, m_entries.size(), index);
        }
        // A new C string takes a number in the object table and holds a shared string.
        m_entries.emplace_back(Entry::Kind::CString);
        std::string_view string;
        int stringHead;
        return readHead(stringHead) && readSharedString(stringHead, string, false);
    }

    bool readFloat(size_t width) {
        int head;
        if (!readHead(head))
            return false;
        if (head == kTagFloat) {
            std::uint64_t raw;
            return readRaw(width, raw);
        }
        std::int64_t value;
        return readInteger(head, true, value);
    }

    // All values of one group, in the order of its type encoding.
    bool readGroup(std::string_view type, int depth, FirstField* first) {
        size_t pos = 0;
        while (pos < type.size()) {
            if (!readValue(type, pos, depth, first))
                return false;
            first = nullptr;
        }
        return true;
    }

    static bool isQualifier(char c) {
        return c == 'r' || c == 'n' || c == 'N' || c == 'o' || c == 'O' || c == 'R' || c == 'V';
    }

    // The end of the single type that starts at `pos` (brackets matched).
    static bool typeEnd(std::string_view type, size_t pos, size_t& end) {
        int nesting = 0;
        for (size_t i = pos; i < type.size(); ++i) {
            const char c = type[i];
            if (c == '[' || c == '{' || c == '(') {
                ++nesting;
            } else if (c == ']' || c == '}' || c == ')') {
                if (--nesting < 0)
                    return false;
            } else if (isQualifier(c) && nesting == 0) {
                continue;
            }
            if (nesting == 0) {
                end = i + 1;
                return true;
            }
        }
        return false;
    }

    // One value of the type starting at `pos`; `pos` moves past the type.
    bool readValue(std::string_view type, size_t& pos, int depth, FirstField* first) {
        if (depth > kMaxDepth)
            return false;
        while (pos < type.size() && isQualifier(type[pos])) {
            if (!spend())
                return false;
            ++pos;
        }
        if (pos >= type.size() || !spend())
            return false;
        const char code = type[pos++];
        std::int64_t integer;
        switch (code) {
        case 'c':
        case 's':
        case 'i':
        case 'l':
        case 'q':
            return readInteger(true, integer);
        case 'C':
        case 'S':
        case 'I':
        case 'L':
        case 'Q':
        case 'B':
            return readInteger(false, integer);
        case 'f':
            return readFloat(4);
        case 'd':
            return readFloat(8);
        case '*':
            return readCString();
        case '%':
        case ':': {
            int head;
            std::string_view string;
            return readHead(head) && readSharedString(head, string, true);
        }
        case '#': {
            int head;
            int index;
            return readHead(head) && readClass(head, index);
        }
        case '@': {
            int head;
            int index;
            if (!readHead(head) || !readObject(head, depth, index))
                return false;
            if (first)
                first->object = index;
            return true;
        }
        case '+': {
            std::string_view bytes;
            if (!readCountedBytes(bytes))
                return false;
            if (first) {
                first->bytes = bytes;
                first->hasBytes = true;
            }
            return true;
        }
        case '[':
            return readArray(type, pos, depth);
        case '{':
            return readStruct(type, pos, depth);
        default:
            return false;
        }
    }

    // "[<count><element type>]"; arrays of chars are raw bytes.
    bool readArray(std::string_view type, size_t& pos, int depth) {
        std::int64_t count = 0;
        size_t digits = 0;
        while (pos < type.size() && type[pos] >= '0' && type[pos] <= '9') {
            count = count * 10 + (type[pos++] - '0');
            if (++digits > 10)
                return false;
        }
        if (digits == 0)
            return false;
        size_t elementEnd;
        if (!typeEnd(type, pos, elementEnd) || elementEnd >= type.size() || type[elementEnd] != ']')
            return false;
        const std::string_view element = type.substr(pos, elementEnd - pos);
        pos = elementEnd + 1;
        if (element == "c" || element == "C") {
            if (count > m_end - m_pos)
                return false;
            m_pos += count;
            return true;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint8_t* before = m_pos;
            size_t elementPos = 0;
            if (!readValue(element, elementPos, depth + 1, nullptr) || elementPos != element.size())
                return false;
            // An element that takes no bytes (an empty array or struct) is the same
            // every time: the rest need not be walked.
            if (m_pos == before)
                break;
        }
        return true;
    }

    // "{name=<field types>}": the fields in order.
    bool readStruct(std::string_view type, size_t& pos, int depth) {
        while (pos < type.size() && type[pos] != '=' && type[pos] != '}') {
            if (!spend())
                return false;
            ++pos;
        }
        if (pos >= type.size())
            return false;
        if (type[pos] == '=')
            ++pos;
        while (pos < type.size() && type[pos] != '}') {
            if (!readValue(type, pos, depth + 1, nullptr))
                return false;
        }
        if (pos >= type.size())
            return false;
        ++pos;
        return true;
    }

    const std::uint8_t* m_pos;
    const std::uint8_t* m_end;
    std::int64_t m_budget;
    bool m_bigEndian = false;
    std::vector<std::string_view> m_strings;
    std::vector<Entry> m_entries;
};

} // namespace

std::optional<QString> attributedStringText(QByteArrayView data) {
    return Reader(data).attributedStringText();
}

} // namespace TypedStream
