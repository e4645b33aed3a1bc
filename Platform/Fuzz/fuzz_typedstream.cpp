#include "typedstream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = TypedStream::attributedStringText(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The text comes out of the input: it can never be longer.
    if (text && qsizetype(text->size()) > qsizetype(size))
        __builtin_trap();
    return 0;
}
