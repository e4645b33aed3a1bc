#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One card of the permission screen: the grant it asks for, its symbol and button
// text, and the privacy settings pane its button opens.
class PermissionRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Permission permission READ permission WRITE setPermission NOTIFY permissionChanged)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY permissionChanged)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY permissionChanged)
    Q_PROPERTY(QColor cardBackground READ cardBackground CONSTANT)
    Q_PROPERTY(QColor symbolColor READ symbolColor CONSTANT)
    // The symbol at the large scale of the large-title font.
    Q_PROPERTY(qreal symbolSize READ symbolSize CONSTANT)

public:
    enum class Permission { Contacts, FullDiskAccess };
    Q_ENUM(Permission)

    // What a card opens and what it prints when that fails.
    struct SettingsPane {
        QString address;
        QString urlFailureLine;
        QString openFailurePrefix;
    };

    explicit PermissionRequest(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] Permission permission() const { return m_permission; }
    void setPermission(Permission permission);

    [[nodiscard]] static QString symbolName(Permission permission);
    [[nodiscard]] static QString buttonTitle(Permission permission);
    [[nodiscard]] static SettingsPane settingsPane(Permission permission);
    [[nodiscard]] QString symbolName() const { return symbolName(m_permission); }
    [[nodiscard]] QString buttonTitle() const { return buttonTitle(m_permission); }
    // The secondary colour at a tenth.
    [[nodiscard]] static QColor cardBackground();
    [[nodiscard]] static QColor symbolColor();
    [[nodiscard]] static qreal symbolSize();

    // The card's button: opens its privacy settings pane through the workspace.
    Q_INVOKABLE void openSettings() const;
    static void openFullDiskAccessSettings();
    static void openContactsSettings();
    // Opens a pane, printing the pane's line when its address is not a URL or
    // when no application opens it.
    static void openPrivacySettings(const SettingsPane& pane);

Q_SIGNALS:
    void permissionChanged();

private:
    Permission m_permission = Permission::FullDiskAccess;
};
