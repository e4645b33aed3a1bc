/*
 * Feeds arbitrary bytes to KeyedArchive::attributedStringText and traps if any text it returns is
 * longer than the input.
 */
#include "keyedarchive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = KeyedArchive::attributedStringText(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (text && qsizetype(text->size()) > qsizetype(size))
        __builtin_trap();
    return 0;
}
