#pragma once

#include "assetbundle.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The bundle's images for QML: `Image { source: Assets.fdaBanner }`.
class Assets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl logo READ logo CONSTANT)
    Q_PROPERTY(QUrl appicon READ appicon CONSTANT)
    Q_PROPERTY(QUrl fdaBanner READ fdaBanner CONSTANT)

public:
    explicit Assets(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] static QUrl logo() { return AssetBundle::imageURL(QStringLiteral("logo")); }
    [[nodiscard]] static QUrl appicon() { return AssetBundle::imageURL(QStringLiteral("appicon")); }
    [[nodiscard]] static QUrl fdaBanner() { return AssetBundle::imageURL(QStringLiteral("fda-banner")); }
};
