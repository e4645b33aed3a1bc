/*
 * Builds binary property lists in the keyed-archiver layout through libplist. The layout is a flat
 * "$objects" table whose entries point at each other by UID index, a "$top" dictionary naming the
 * root, and the archiver and version keys. attributedString appends entries in a fixed order, so
 * UIDs written before their targets exist still match the positions those targets end up at.
 * serialize wraps the finished table, and freeing the archive frees the table with it.
 */
#include "keyedarchivewriter.h"

#include <plist/plist.h>

#include <initializer_list>

namespace KeyedArchiveWriter {

namespace {

// "$classname" is the first name given and "$classes" is the whole chain in the given order, so
// callers list the most derived class first. The list must hold at least one name.
plist_t classInfo(std::initializer_list<const char*> classes) {
    plist_t info = plist_new_dict();
    plist_dict_set_item(info, "$classname", plist_new_string(*classes.begin()));
    plist_t list = plist_new_array();
    for (const char* name : classes)
        plist_array_append_item(list, plist_new_string(name));
    plist_dict_set_item(info, "$classes", list);
    return info;
}

QByteArray serialize(plist_t objects, int rootIndex) {
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$version", plist_new_uint(100000));
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(uint64_t(rootIndex)));
    plist_dict_set_item(archive, "$top", top);
    // The archive now owns objects and plist_free below frees it too, so a caller must not touch
    // the table after this call.
    plist_dict_set_item(archive, "$objects", objects);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(archive, &bytes, &length);
    // The bytes are copied out before libplist's buffer is released.
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    plist_free(archive);
    return result;
}

} // namespace

QByteArray attributedString(const QString& text, RootClass root, StringForm form) {
    const QByteArray utf8 = text.toUtf8();
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null")); // 0

    plist_t rootObject = plist_new_dict(); // 1
    plist_dict_set_item(rootObject, "NSString", plist_new_uid(2));
    plist_dict_set_item(rootObject, "NSAttributes", plist_new_uid(3));
    plist_array_append_item(objects, rootObject);

    // Index 5 is the first slot after the fixed entries 0 to 4. A string form that needs its own
    // class entry takes 5, which moves the root's class entry to 6.
    int next = 5;
    switch (form) { // 2
    case StringForm::Plain:
        plist_array_append_item(objects, plist_new_string(utf8.constData()));
        break;
    case StringForm::MutableString: {
        plist_t string = plist_new_dict();
        plist_dict_set_item(string, "NS.string", plist_new_string(utf8.constData()));
        plist_dict_set_item(string, "$class", plist_new_uid(uint64_t(next++)));
        plist_array_append_item(objects, string);
        break;
    }
    case StringForm::Bytes: {
        plist_t string = plist_new_dict();
        plist_dict_set_item(string, "NS.bytes", plist_new_data(utf8.constData(), uint64_t(utf8.size())));
        plist_dict_set_item(string, "$class", plist_new_uid(uint64_t(next++)));
        plist_array_append_item(objects, string);
        break;
    }
    }

    plist_t attributes = plist_new_dict(); // 3: an empty attribute dictionary
    plist_dict_set_item(attributes, "NS.keys", plist_new_array());
    plist_dict_set_item(attributes, "NS.objects", plist_new_array());
    plist_dict_set_item(attributes, "$class", plist_new_uid(4));
    plist_array_append_item(objects, attributes);
    plist_array_append_item(objects, classInfo({"NSDictionary", "NSObject"})); // 4

    // Only the two forms that took next append here, at index 5, matching the UID their string
    // entry already points at.
    if (form == StringForm::MutableString)
        plist_array_append_item(objects, classInfo({"NSMutableString", "NSString", "NSObject"}));
    else if (form == StringForm::Bytes)
        plist_array_append_item(objects, classInfo({"NSString", "NSObject"}));

    // next is 5 for Plain and 6 otherwise, which is exactly where the entry appended just below
    // lands.
    plist_dict_set_item(rootObject, "$class", plist_new_uid(uint64_t(next)));
    if (root == RootClass::NSMutableAttributedString)
        plist_array_append_item(objects,
                                classInfo({"NSMutableAttributedString", "NSAttributedString", "NSObject"}));
    else
        plist_array_append_item(objects, classInfo({"NSAttributedString", "NSObject"}));
    // Index 1, the attributed-string dictionary, is the root; index 0 holds the "$null"
    // placeholder.
    return serialize(objects, 1);
}

QByteArray string(const QString& text) {
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    // The text itself is index 1 and the root, with no class entry at all.
    plist_array_append_item(objects, plist_new_string(text.toUtf8().constData()));
    return serialize(objects, 1);
}

} // namespace KeyedArchiveWriter
