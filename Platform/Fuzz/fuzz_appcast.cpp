#include "appcast.h"
#include "versioncomparison.h"

#include <cstddef>
#include <cstdint>

// An update feed as the server may send it, read the way an update check reads it:
// the newest item, compared with the running version, and the page it offers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const Appcast appcast = Appcast::parse(xml, QUrl(QStringLiteral("https://velk.app/appcast.xml")));
        const std::optional<AppcastItem> newest = appcast.newestItem();
        if (appcast.items().isEmpty() != !newest)
            __builtin_trap();
        for (const AppcastItem& item : appcast.items()) {
            if (item.version.isEmpty() || item.displayVersion().isEmpty())
                __builtin_trap();
            // The order of versions is one order: no item is newer than the newest,
            // and comparing the other way round gives the opposite answer.
            if (compareVersions(item.version, newest->version) > 0)
                __builtin_trap();
            for (const QString& other :
                 {newest->version, QStringLiteral("1.0.0"), appcast.items().last().version}) {
                if (compareVersions(other, item.version) != 0 <=> compareVersions(item.version, other))
                    __builtin_trap();
            }
            if (const std::optional<QUrl> page = item.pageURL()) {
                const QString scheme = page->scheme().toLower();
                if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
                    __builtin_trap();
            }
        }
    } catch (const UpdateError&) {
    }
    return 0;
}
