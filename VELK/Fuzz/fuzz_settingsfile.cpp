#include "appsettingkeys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir instance;
    return instance;
}

template <typename... T> void readAs(const QVariant& stored) {
    (..., (void)Defaults::Storage<T>::fromStored(stored));
}

} // namespace

// The settings file as it may be found on disk (written by another version,
// edited by hand, cut short), read the way the settings store reads it, and every
// value in it read back as each type a key can have.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file, each time with a new modification time: the settings layer keeps
    // what it read of a file and reads it again only when its size or time has
    // changed. A new name each time would leave every file read in its cache.
    static std::int64_t count = 0;
    const QString path = folder().filePath(QStringLiteral("VELK.conf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size) || !file.flush() ||
            !file.setFileTime(QDateTime::fromSecsSinceEpoch(++count), QFileDevice::FileModificationTime))
            __builtin_trap();
    }
    {
        const QSettings settings(path, QSettings::NativeFormat);
        QStringList keys = settings.allKeys();
        // Bounded, so that one input stays quick whatever it holds.
        keys = keys.mid(0, 32);
        for (const QString& key : keys) {
            readAs<QString, bool, std::int64_t, double, Date, QUrl, QByteArray, QStringList,
                   QList<std::int64_t>, SortOption, MessageGroup, QList<MessageGroup>>(settings.value(key));
        }
    }
    return 0;
}
