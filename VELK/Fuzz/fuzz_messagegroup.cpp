#include "appsettingkeys.h"

#include <cstddef>
#include <cstdint>

using GroupStorage = Defaults::Storage<MessageGroup>;

// One stored message group as its JSON text, the form each group of the stored
// list takes; and the lines of the input as that list. What reads back must
// write out as it read, so that storing it again loses nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<MessageGroup> group = GroupStorage::fromJsonText(text)) {
        const QString written = GroupStorage::toJsonText(*group);
        const std::optional<MessageGroup> again = GroupStorage::fromJsonText(written);
        if (!again || GroupStorage::toJsonText(*again) != written)
            __builtin_trap();
    }

    const QStringList lines = text.split(QLatin1Char('\n'));
    if (const auto groups = Defaults::Storage<QList<MessageGroup>>::fromStored(lines)) {
        if (groups->size() > lines.size())
            __builtin_trap();
    }
    return 0;
}
