import VELK.Home

// The card asking for access to the address book.
PermissionCard {
    permission: PermissionRequest.Contacts
}
