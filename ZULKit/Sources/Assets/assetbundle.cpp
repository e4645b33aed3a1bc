#include "assetbundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <mutex>

QStringList AssetBundle::candidatePaths() {
    const QString applicationFolder = QCoreApplication::applicationDirPath();
    const QString name = QString::fromLatin1(bundleName);
    return {QDir::cleanPath(applicationFolder + QStringLiteral("/../share/") +
                            QCoreApplication::applicationName() + QLatin1Char('/') + name),
            QStringLiteral(":/") + name, QDir(applicationFolder).filePath(name)};
}

std::optional<QString> AssetBundle::locate(const QStringList& candidates) {
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isDir() && info.isReadable())
            return candidate;
    }
    return std::nullopt;
}

QString AssetBundle::path() {
    static const QString found = [] {
        const std::optional<QString> located = locate(candidatePaths());
        if (!located)
            qFatal("%s", missingBundleMessage);
        return *located;
    }();
    return found;
}

QUrl AssetBundle::imageURL(const QString& name) {
    const QString file = path() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (file.startsWith(QLatin1String(":/")))
        return QUrl(QStringLiteral("qrc") + file);
    return QUrl::fromLocalFile(file);
}

QImage AssetBundle::image(const QString& name) {
    static std::mutex mutex;
    static QHash<QString, QImage> images;
    std::lock_guard lock(mutex);
    const auto found = images.constFind(name);
    if (found != images.constEnd())
        return *found;
    const QImage image(path() + QLatin1Char('/') + name + QStringLiteral(".png"));
    images.insert(name, image);
    return image;
}
