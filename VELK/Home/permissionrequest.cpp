/*
 * Maps each of the two grants to the symbol, button text and privacy settings pane its card uses,
 * and opens that pane through the workspace dependency. openSettings dispatches on the card's
 * permission. openPrivacySettings checks the address, asks the workspace to open it and prints a
 * line if either step fails.
 */
#include "permissionrequest.h"

#include "console.h"
#include "theme.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QUrl>

void PermissionRequest::setPermission(Permission permission) {
    m_permission = permission;
    Q_EMIT permissionChanged();
}

QString PermissionRequest::symbolName(Permission permission) {
    switch (permission) {
    case Permission::Contacts:
        return QStringLiteral("person.crop.circle.badge.exclamationmark");
    case Permission::FullDiskAccess:
        return QStringLiteral("exclamationmark.triangle");
    }
    // Reached only for a value outside the enum, giving an empty name.
    return {};
}

QString PermissionRequest::buttonTitle(Permission permission) {
    switch (permission) {
    case Permission::Contacts:
        return QCoreApplication::translate("PermissionsView", "Request Contacts Permission");
    case Permission::FullDiskAccess:
        return QCoreApplication::translate("PermissionsView", "Request Full Disk Access");
    }
    return {};
}

PermissionRequest::SettingsPane PermissionRequest::settingsPane(Permission permission) {
    switch (permission) {
    case Permission::Contacts:
        return {QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Contacts"),
                QStringLiteral("Failed to create URL for Contacts privacy settings"),
                QStringLiteral("Failed to open Contacts privacy settings: ")};
    case Permission::FullDiskAccess:
        return {QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"),
                QStringLiteral("Failed to create URL for Full Disk Access privacy settings"),
                QStringLiteral("Failed to open Full Disk Access privacy settings: ")};
    }
    return {};
}

QColor PermissionRequest::cardBackground() {
    QColor color = Theme::secondaryForeground();
    // Scales the theme colour's own alpha rather than replacing it, so an already translucent
    // colour stays proportionally fainter: alpha 0.6 becomes 0.06.
    color.setAlphaF(color.alphaF() * 0.1f);
    return color;
}

QColor PermissionRequest::symbolColor() {
    // The system's yellow.
    return QColor(0xff, 0xcc, 0x00);
}

qreal PermissionRequest::symbolSize() {
    // A large title of 20 pixels gives a symbol of 26.
    return Theme::largeTitle().pixelSize() * 1.3;
}

void PermissionRequest::openSettings() const {
    switch (m_permission) {
    case Permission::Contacts:
        openContactsSettings();
        return;
    case Permission::FullDiskAccess:
        openFullDiskAccessSettings();
        return;
    }
}

void PermissionRequest::openFullDiskAccessSettings() {
    openPrivacySettings(settingsPane(Permission::FullDiskAccess));
}

void PermissionRequest::openContactsSettings() {
    openPrivacySettings(settingsPane(Permission::Contacts));
}

void PermissionRequest::openPrivacySettings(const SettingsPane& pane) {
    // StrictMode rejects malformed addresses instead of repairing them, so a bad address fails
    // isValid here.
    const QUrl url(pane.address, QUrl::StrictMode);
    // A string without a scheme parses as a relative reference and is refused as well.
    if (!url.isValid() || url.scheme().isEmpty()) {
        printLine(pane.urlFailureLine);
        return;
    }
    // The workspace is looked up from Dependencies at each call rather than held. A false return
    // prints the pane's prefix followed by a translated line naming the URL's scheme.
    if (!Dependencies::get<WorkspaceKey>()->open(url))
        printLine(pane.openFailurePrefix +
                  QCoreApplication::translate("PermissionsView", "No application is set to open %1 links.")
                      .arg(url.scheme()));
}
