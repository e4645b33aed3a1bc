/*
 * Defines a bit-set template built from list literals, and two flag sets built on it: the options
 * a stream is made with, and what happened to one path. Each constant is a single bit. FileEvent
 * pairs a path with its flags.
 */
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>

// The kind of stream: over the whole host, or relative to one device.
enum class StreamType { hostBased, diskBased };

// A set of flags over an unsigned 32-bit raw value, written as a list literal
// whose elements are combined with bitwise or.
template <typename Derived> struct OptionSet {
    std::uint32_t rawValue = 0;

    constexpr OptionSet() = default;
    // Explicit, so a bare integer never turns into a set unasked; the constants below are made
    // through it.
    constexpr explicit OptionSet(std::uint32_t raw) : rawValue(raw) {}
    // An empty list gives 0, the same as none; {itemCreated, itemIsDir} gives 0x20100.
    constexpr OptionSet(std::initializer_list<Derived> list) {
        for (const Derived& flag : list)
            rawValue |= flag.rawValue;
    }

    // Every bit of `other` must be set: {itemCreated, itemIsDir} contains itemIsDir but not
    // {itemIsDir, itemIsFile}, and every set contains none.
    [[nodiscard]] constexpr bool contains(Derived other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    // Returns the derived type, so a combination keeps members such as description.
    constexpr Derived operator|(Derived other) const { return Derived(rawValue | other.rawValue); }
    constexpr Derived& operator|=(Derived other) {
        rawValue |= other.rawValue;
        // The cast holds only while Derived inherits this template with itself as the argument, as
        // both structs below do.
        return static_cast<Derived&>(*this);
    }
    constexpr bool operator==(const OptionSet&) const = default;
};

// Options of a stream's creation, with the values of the original event API.
struct EventStreamCreateFlags : OptionSet<EventStreamCreateFlags> {
    using OptionSet::OptionSet;

    // Declared here and defined after the struct, because inside its own body the struct is
    // incomplete and cannot hold constexpr values of itself.
    static const EventStreamCreateFlags none;
    static const EventStreamCreateFlags useCFTypes;
    static const EventStreamCreateFlags noDefer;
    static const EventStreamCreateFlags watchRoot;
    static const EventStreamCreateFlags ignoreSelf;
    static const EventStreamCreateFlags fileEvents;
    static const EventStreamCreateFlags markSelf;
};

// inline constexpr gives one definition for every including file, and the values can be used in
// constant expressions.
inline constexpr EventStreamCreateFlags EventStreamCreateFlags::none{0x0u};
inline constexpr EventStreamCreateFlags EventStreamCreateFlags::useCFTypes{0x1u};
inline constexpr EventStreamCreateFlags EventStreamCreateFlags::noDefer{0x2u};
inline constexpr EventStreamCreateFlags EventStreamCreateFlags::watchRoot{0x4u};
inline constexpr EventStreamCreateFlags EventStreamCreateFlags::ignoreSelf{0x8u};
// FileEventMonitor passes this flag alone, and the stream then adds useCFTypes.
inline constexpr EventStreamCreateFlags EventStreamCreateFlags::fileEvents{0x10u};
inline constexpr EventStreamCreateFlags EventStreamCreateFlags::markSelf{0x20u};

// What happened to one path, with the values of the original event API.
struct FileEventFlags : OptionSet<FileEventFlags> {
    using OptionSet::OptionSet;

    static const FileEventFlags none;
    static const FileEventFlags mustScanSubDirs;
    static const FileEventFlags userDropped;
    static const FileEventFlags kernelDropped;
    static const FileEventFlags eventIdsWrapped;
    static const FileEventFlags historyDone;
    static const FileEventFlags rootChanged;
    static const FileEventFlags mount;
    static const FileEventFlags unmount;
    // Of these, the inotify stream sets only created, removed, inode metadata, renamed and
    // modified. Besides these it sets the kind bits and, on overflow, kernelDropped with
    // mustScanSubDirs.
    static const FileEventFlags itemCreated;
    static const FileEventFlags itemRemoved;
    static const FileEventFlags itemInodeMetaMod;
    static const FileEventFlags itemRenamed;
    static const FileEventFlags itemModified;
    static const FileEventFlags itemFinderInfoMod;
    static const FileEventFlags itemChangeOwner;
    static const FileEventFlags itemXattrMod;
    static const FileEventFlags itemIsFile;
    static const FileEventFlags itemIsDir;
    static const FileEventFlags itemIsSymlink;
    static const FileEventFlags itemIsHardlink;
    static const FileEventFlags itemIsLastHardlink;
    static const FileEventFlags ownEvent;

    // "None" for no bits; otherwise the texts of the known bits joined by ",".
    [[nodiscard]] QString description() const;
};

// Equal to a default-made set, which description shows as "None".
inline constexpr FileEventFlags FileEventFlags::none{0x0u};
inline constexpr FileEventFlags FileEventFlags::mustScanSubDirs{0x1u};
inline constexpr FileEventFlags FileEventFlags::userDropped{0x2u};
inline constexpr FileEventFlags FileEventFlags::kernelDropped{0x4u};
inline constexpr FileEventFlags FileEventFlags::eventIdsWrapped{0x8u};
inline constexpr FileEventFlags FileEventFlags::historyDone{0x10u};
inline constexpr FileEventFlags FileEventFlags::rootChanged{0x20u};
inline constexpr FileEventFlags FileEventFlags::mount{0x40u};
inline constexpr FileEventFlags FileEventFlags::unmount{0x80u};
inline constexpr FileEventFlags FileEventFlags::itemCreated{0x100u};
inline constexpr FileEventFlags FileEventFlags::itemRemoved{0x200u};
inline constexpr FileEventFlags FileEventFlags::itemInodeMetaMod{0x400u};
inline constexpr FileEventFlags FileEventFlags::itemRenamed{0x800u};
inline constexpr FileEventFlags FileEventFlags::itemModified{0x1000u};
inline constexpr FileEventFlags FileEventFlags::itemFinderInfoMod{0x2000u};
inline constexpr FileEventFlags FileEventFlags::itemChangeOwner{0x4000u};
inline constexpr FileEventFlags FileEventFlags::itemXattrMod{0x8000u};
// The inotify stream sets exactly one of file, folder or symlink on each event except an overflow.
inline constexpr FileEventFlags FileEventFlags::itemIsFile{0x10000u};
inline constexpr FileEventFlags FileEventFlags::itemIsDir{0x20000u};
inline constexpr FileEventFlags FileEventFlags::itemIsSymlink{0x40000u};
// 0x80000 belongs to ownEvent, so the hard-link bits start one bit higher.
inline constexpr FileEventFlags FileEventFlags::itemIsHardlink{0x100000u};
inline constexpr FileEventFlags FileEventFlags::itemIsLastHardlink{0x200000u};
inline constexpr FileEventFlags FileEventFlags::ownEvent{0x80000u};

// One event of a delivered batch.
struct FileEvent {
    // The watched folder's path joined with the entry's name, or the folder's own path for an
    // event on the folder itself.
    QString path;
    FileEventFlags flags;
};
