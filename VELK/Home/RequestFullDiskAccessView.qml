import VELK.Home

// The card asking for Full Disk Access.
PermissionCard {
    permission: PermissionRequest.FullDiskAccess
}
