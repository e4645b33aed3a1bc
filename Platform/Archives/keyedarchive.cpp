/*
 * Pulls the plain text out of an attributed string archived by NSKeyedArchiver as a binary
 * property list. attributedStringText checks the magic and the size, parses with libplist into a
 * tree that PlistPtr frees on every return, and checks $archiver and $version. It then wraps
 * $objects in a Graph, which turns UID references into table entries and tests class membership
 * through $classes or $classname. stringObject turns the root's NSString reference into a QString
 * with Utf8::decode, so malformed UTF-8 gives nothing.
 */
#include "keyedarchive.h"

#include "utf8.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace KeyedArchive {

namespace {

constexpr std::string_view kMagic = "bplist00";
// The only $version accepted; any other value, or a $version that is not an unsigned integer,
// rejects the archive.
constexpr std::uint64_t kArchiveVersion = 100000;

struct PlistDeleter {
    // Frees the whole parsed tree; nodes reached from it through the plist_*_get_item calls belong
    // to that tree and are never wrapped themselves.
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

bool hasType(plist_t node, plist_type type) {
    // A null node counts as no type, so chained look-ups that return null need no check of their
    // own.
    return node && plist_get_node_type(node) == type;
}

std::optional<std::string_view> stringValue(plist_t node) {
    if (!hasType(node, PLIST_STRING))
        return std::nullopt;
    std::uint64_t length = 0;
    // The view points into the node's own storage and uses the stored length, so it stays valid
    // only while the parsed root lives.
    const char* text = plist_get_string_ptr(node, &length);
    if (!text)
        return std::nullopt;
    return std::string_view(text, length);
}

// The object graph of one archive; every look-up is bounds-checked.
class Graph {
public:
    explicit Graph(plist_t objects) : m_objects(objects), m_count(plist_array_get_size(objects)) {}

    // The object a UID names; nothing for a dangling UID or for "$null" (index 0).
    [[nodiscard]] plist_t resolve(plist_t reference) const {
        if (!hasType(reference, PLIST_UID))
            return nullptr;
        std::uint64_t index = 0;
        plist_get_uid_val(reference, &index);
        // With 5 objects, UID 5 or above dangles; because index is below the 32-bit m_count here,
        // the narrowing cast below cannot truncate.
        if (index == 0 || index >= m_count)
            return nullptr;
        return plist_array_get_item(m_objects, static_cast<std::uint32_t>(index));
    }

    // Whether a dictionary object's "$class" is, or inherits from, the named class.
    [[nodiscard]] bool isKindOf(plist_t object, std::string_view className) const {
        // A missing "$class" gives null, which resolve also turns into nullptr.
        const plist_t classInfo = resolve(plist_dict_get_item(object, "$class"));
        if (!hasType(classInfo, PLIST_DICT))
            return false;
        const plist_t classes = plist_dict_get_item(classInfo, "$classes");
        // When "$classes" is an array it decides alone: no match returns false without looking at
        // "$classname".
        if (hasType(classes, PLIST_ARRAY)) {
            const std::uint32_t count = plist_array_get_size(classes);
            for (std::uint32_t i = 0; i < count; ++i) {
                if (stringValue(plist_array_get_item(classes, i)) == className)
                    return true;
            }
            return false;
        }
        return stringValue(plist_dict_get_item(classInfo, "$classname")) == className;
    }

private:
    plist_t m_objects;
    std::uint32_t m_count;
};

// A string object: a plain string in the table, or an NSString/NSMutableString
// object holding its text under "NS.string" or as UTF-8 under "NS.bytes".
std::optional<QString> stringObject(const Graph& graph, plist_t object) {
    if (const auto text = stringValue(object))
        return Utf8::decode(QByteArrayView(text->data(), qsizetype(text->size())));
    if (!hasType(object, PLIST_DICT) || !graph.isKindOf(object, "NSString"))
        return std::nullopt;
    plist_t string = plist_dict_get_item(object, "NS.string");
    // "NS.string" may hold the text inline or a UID that points to it in the object table.
    if (hasType(string, PLIST_UID))
        string = graph.resolve(string);
    if (const auto text = stringValue(string))
        return Utf8::decode(QByteArrayView(text->data(), qsizetype(text->size())));
    const plist_t bytes = plist_dict_get_item(object, "NS.bytes");
    if (hasType(bytes, PLIST_DATA)) {
        std::uint64_t length = 0;
        const char* data = plist_get_data_ptr(bytes, &length);
        return Utf8::decode(QByteArrayView(data, qsizetype(length)));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> attributedStringText(QByteArrayView data) {
    // Most bodies are typedstreams: reject anything else before libplist allocates.
    if (data.size() < qsizetype(kMagic.size()) || std::memcmp(data.data(), kMagic.data(), kMagic.size()) != 0)
        return std::nullopt;
    // plist_from_bin takes a 32-bit length.
    if (data.size() > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;

    plist_t parsed = nullptr;
    // The result code is not checked: a failed parse leaves parsed null, and the type check below
    // rejects it.
    plist_from_bin(data.data(), static_cast<std::uint32_t>(data.size()), &parsed);
    const PlistPtr root(parsed);
    if (!hasType(root.get(), PLIST_DICT))
        return std::nullopt;

    // A missing or non-string "$archiver" is nullopt, which compares unequal and rejects.
    if (stringValue(plist_dict_get_item(root.get(), "$archiver")) != "NSKeyedArchiver")
        return std::nullopt;
    const plist_t version = plist_dict_get_item(root.get(), "$version");
    std::uint64_t versionValue = 0;
    if (!hasType(version, PLIST_UINT))
        return std::nullopt;
    plist_get_uint_val(version, &versionValue);
    if (versionValue != kArchiveVersion)
        return std::nullopt;

    const plist_t objects = plist_dict_get_item(root.get(), "$objects");
    const plist_t top = plist_dict_get_item(root.get(), "$top");
    if (!hasType(objects, PLIST_ARRAY) || !hasType(top, PLIST_DICT))
        return std::nullopt;
    const Graph graph(objects);

    const plist_t attributedString = graph.resolve(plist_dict_get_item(top, "root"));
    if (!hasType(attributedString, PLIST_DICT) || !graph.isKindOf(attributedString, "NSAttributedString"))
        return std::nullopt;
    // A null or dangling "NSString" reference resolves to nullptr, and stringObject then returns
    // nothing.
    return stringObject(graph, graph.resolve(plist_dict_get_item(attributedString, "NSString")));
}

} // namespace KeyedArchive
