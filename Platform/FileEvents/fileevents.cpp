/*
 * Renders a set of file event flags as readable text, in a fixed order.
 */
#include "fileevents.h"

#include <QStringList>

#include <utility>

QString FileEventFlags::description() const {
    // Only an empty set gives "None"; a set that holds only bits the table lacks gives an empty
    // string.
    if (rawValue == 0)
        return QStringLiteral("None");
    // The order of the texts is part of the format: ownEvent comes last although
    // its bit lies between the symlink and hard-link bits.
    static const std::pair<FileEventFlags, const char*> texts[] = {
        {mustScanSubDirs, "Must Scan Subdirectories"},
        {userDropped, "User Dropped"},
        {kernelDropped, "Kernel Dropped"},
        {eventIdsWrapped, "Event IDs wrapped"},
        {historyDone, "History Done"},
        {rootChanged, "Root Changed"},
        {mount, "Mount"},
        {unmount, "Unmount"},
        {itemCreated, "Item created"},
        {itemRemoved, "Item Removed"},
        {itemInodeMetaMod, "Item Inode Meta Modification"},
        {itemRenamed, "Item Renamed"},
        {itemModified, "Item Modified"},
        {itemFinderInfoMod, "Item Finder Info Modification"},
        {itemChangeOwner, "Item Change Owner"},
        {itemXattrMod, "Item Xattr Modification"},
        {itemIsFile, "Item Is File"},
        {itemIsDir, "Item Is Directory"},
        {itemIsSymlink, "Item Is Symbolic Link"},
        {itemIsHardlink, "Item Is Hard Link"},
        {itemIsLastHardlink, "Item Is Last Hard Link"},
        {ownEvent, "Own event"},
    };
    QStringList parts;
    // Each table entry is one bit, so contains tests just that bit. For example, itemCreated with
    // itemIsDir (0x20100) gives "Item created,Item Is Directory", with no space after the comma.
    for (const auto& [flag, text] : texts)
        if (contains(flag))
            parts.append(QString::fromLatin1(text));
    return parts.join(QLatin1Char(','));
}
