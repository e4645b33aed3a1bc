#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The kit's resource bundle, "ZULKit_Assets.bundle": a folder of images ("logo",
// "appicon", "fda-banner"), looked for beside the application first, then in the
// copy compiled into the kit, then at the top of the application's folder.
class AssetBundle {
public:
    static constexpr const char* bundleName = "ZULKit_Assets.bundle";
    static constexpr const char* missingBundleMessage = "unable to find bundle named ZULKit_Assets";

    // Where the bundle is looked for, in order: the application's resources folder
    // (<application folder>/../share/<application name>), the kit's compiled-in
    // resources, the application's own folder.
    [[nodiscard]] static QStringList candidatePaths();
    // The first of `candidates` that is a folder that can be read.
    [[nodiscard]] static std::optional<QString> locate(const QStringList& candidates);

    // The bundle of this process, found on first use and kept; the process stops
    // with a fatal error when none of the places holds one.
    [[nodiscard]] static QString path();

    // An image of the bundle as a declarative image source, and as a decoded image
    // built once per name.
    [[nodiscard]] static QUrl imageURL(const QString& name);
    [[nodiscard]] static QImage image(const QString& name);
};
