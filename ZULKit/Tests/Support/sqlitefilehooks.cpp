/*
 * Puts a pass-through layer in front of SQLite's default file system. Each file object keeps its
 * own small header, followed in the same allocation by the real file system's file, and every file
 * and system call is forwarded unchanged to the real one. On main database files, reads,
 * memory-mapped fetches and lock attempts also call the hooks of the one live SQLiteFileHooks,
 * looked up through an atomic global at the moment of each call. The layer is registered the first
 * time an instance is built and is never removed; the constructor makes it the default, and the
 * destructor makes the real file system the default again.
 */
#include "sqlitefilehooks.h"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>

namespace {

// The live instance, or null. The constructor claims it with a compare-exchange so a second
// instance is refused, and each hooked call loads it afresh, so files outliving the instance find
// null and call no hooks.
std::atomic<SQLiteFileHooks*> g_hooks{nullptr};
// Also serves as registerOnce's done flag: it stays null until the first registration.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs{};

// Our part of a file, followed in the same allocation by the real file system's.
// SQLite aligns that allocation to 8 bytes only, so nothing here may ask for more.
struct HookedFile {
    // Must stay first, so the sqlite3_file pointer SQLite passes back can be cast straight to
    // HookedFile.
    sqlite3_file base;
    // Points just past this header into the same allocation; hookedOpen sets it.
    sqlite3_file* real;
    // Set only when SQLite opened the file with SQLITE_OPEN_MAIN_DB, which is why journals and
    // write-ahead logs are never reported.
    bool mainDatabase;
    // Null until hookedOpen succeeds; the file owns it, and hookedClose deletes it.
    QString* path;
};
// A size that is a multiple of 8 keeps the real file that starts right after this struct on an
// 8-byte boundary too.
static_assert(alignof(HookedFile) <= 8 && sizeof(HookedFile) % 8 == 0);

HookedFile* hooked(sqlite3_file* file) {
    return reinterpret_cast<HookedFile*>(file);
}

sqlite3_file* real(sqlite3_file* file) {
    return hooked(file)->real;
}

const sqlite3_io_methods* realMethods(sqlite3_file* file) {
    return real(file)->pMethods;
}

// Runs before the forwarded read, so the hook can change the file, for example shrink it, before
// SQLite's bytes are fetched.
void announceRead(sqlite3_file* file, sqlite3_int64 offset) {
    HookedFile* f = hooked(file);
    SQLiteFileHooks* hooks = g_hooks.load();
    if (f->mainDatabase && hooks && hooks->beforeRead)
        hooks->beforeRead(*f->path, offset);
}

// hookedOpen installs these methods only after a successful open, so the real file is open and
// path is set whenever this runs.
int hookedClose(sqlite3_file* file) {
    const int result = realMethods(file)->xClose(real(file));
    delete hooked(file)->path;
    hooked(file)->path = nullptr;
    return result;
}

int hookedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    announceRead(file, offset);
    return realMethods(file)->xRead(real(file), buffer, amount, offset);
}

int hookedWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    return realMethods(file)->xWrite(real(file), buffer, amount, offset);
}

int hookedTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return realMethods(file)->xTruncate(real(file), size);
}

int hookedSync(sqlite3_file* file, int flags) {
    return realMethods(file)->xSync(real(file), flags);
}

int hookedFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return realMethods(file)->xFileSize(real(file), size);
}

// The hook runs after the real attempt so that it sees the outcome, such as a busy result. The
// result is returned unchanged.
int hookedLock(sqlite3_file* file, int level) {
    const int result = realMethods(file)->xLock(real(file), level);
    HookedFile* f = hooked(file);
    SQLiteFileHooks* hooks = g_hooks.load();
    if (f->mainDatabase && hooks && hooks->afterLock)
        hooks->afterLock(*f->path, result);
    return result;
}

int hookedUnlock(sqlite3_file* file, int level) {
    return realMethods(file)->xUnlock(real(file), level);
}

int hookedCheckReservedLock(sqlite3_file* file, int* reserved) {
    return realMethods(file)->xCheckReservedLock(real(file), reserved);
}

int hookedFileControl(sqlite3_file* file, int op, void* argument) {
    return realMethods(file)->xFileControl(real(file), op, argument);
}

int hookedSectorSize(sqlite3_file* file) {
    return realMethods(file)->xSectorSize(real(file));
}

int hookedDeviceCharacteristics(sqlite3_file* file) {
    return realMethods(file)->xDeviceCharacteristics(real(file));
}

int hookedShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
    return realMethods(file)->xShmMap(real(file), region, size, extend, mapped);
}

int hookedShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return realMethods(file)->xShmLock(real(file), offset, count, flags);
}

void hookedShmBarrier(sqlite3_file* file) {
    realMethods(file)->xShmBarrier(real(file));
}

int hookedShmUnmap(sqlite3_file* file, int deleteFlag) {
    return realMethods(file)->xShmUnmap(real(file), deleteFlag);
}

// Memory-mapped page access is announced just like a read call, with the same offset.
int hookedFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page) {
    announceRead(file, offset);
    return realMethods(file)->xFetch(real(file), offset, amount, page);
}

int hookedUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return realMethods(file)->xUnfetch(real(file), offset, page);
}

// A version 3 table that forwards the shared-memory and fetch methods without checks, which is why
// hookedOpen refuses a real file whose methods are older.
const sqlite3_io_methods g_methods = {
    3,
    hookedClose,
    hookedRead,
    hookedWrite,
    hookedTruncate,
    hookedSync,
    hookedFileSize,
    hookedLock,
    hookedUnlock,
    hookedCheckReservedLock,
    hookedFileControl,
    hookedSectorSize,
    hookedDeviceCharacteristics,
    hookedShmMap,
    hookedShmLock,
    hookedShmBarrier,
    hookedShmUnmap,
    hookedFetch,
    hookedUnfetch,
};

int hookedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    HookedFile* f = hooked(file);
    // Kept null until success, so SQLite does not call hookedClose for a file that failed to open.
    f->base.pMethods = nullptr;
    // f + 1 is the first byte after the header. szOsFile reserved sizeof(HookedFile) plus the real
    // file's size there.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->path = nullptr;
    const int result = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    if (result != SQLITE_OK) {
        // The real file system may set its methods even when it fails; it is closed here because
        // SQLite will not do so through our null pMethods.
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        return result;
    }
    // Every file system SQLite ships on this platform has the third version of the methods.
    if (f->real->pMethods->iVersion < 3) {
        f->real->pMethods->xClose(f->real);
        return SQLITE_CANTOPEN;
    }
    // SQLite may pass a null name, for example for temporary files; the hooks then receive an
    // empty path.
    f->path = new QString(name ? QString::fromUtf8(name) : QString());
    f->base.pMethods = &g_methods;
    return SQLITE_OK;
}

// Each system-level method from here on ignores the wrapper passed in and forwards to the real
// default file system.
int hookedDelete(sqlite3_vfs*, const char* name, int syncDirectory) {
    return g_real->xDelete(g_real, name, syncDirectory);
}

int hookedAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    return g_real->xAccess(g_real, name, flags, result);
}

int hookedFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
}

void* hookedDlOpen(sqlite3_vfs*, const char* name) {
    return g_real->xDlOpen(g_real, name);
}

void hookedDlError(sqlite3_vfs*, int size, char* message) {
    g_real->xDlError(g_real, size, message);
}

void (*hookedDlSym(sqlite3_vfs*, void* library, const char* symbol))() {
    return g_real->xDlSym(g_real, library, symbol);
}

void hookedDlClose(sqlite3_vfs*, void* library) {
    g_real->xDlClose(g_real, library);
}

int hookedRandomness(sqlite3_vfs*, int size, char* out) {
    return g_real->xRandomness(g_real, size, out);
}

int hookedSleep(sqlite3_vfs*, int microseconds) {
    return g_real->xSleep(g_real, microseconds);
}

int hookedCurrentTime(sqlite3_vfs*, double* now) {
    return g_real->xCurrentTime(g_real, now);
}

int hookedGetLastError(sqlite3_vfs*, int size, char* message) {
    return g_real->xGetLastError(g_real, size, message);
}

int hookedCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return g_real->xCurrentTimeInt64(g_real, now);
}

// Made once and never unregistered: connections opened through it may outlive the hooks.
void registerOnce() {
    // Not guarded by a lock: it must first run before any threads build instances at the same
    // time.
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    // Version 2 is required because the wrapper declares version 2 and forwards xCurrentTimeInt64
    // without checking for it.
    if (!g_real || g_real->iVersion < 2)
        throw std::runtime_error("SQLite has no usable default file system");
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(HookedFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "velk-test-hooks";
    g_vfs.xOpen = hookedOpen;
    g_vfs.xDelete = hookedDelete;
    g_vfs.xAccess = hookedAccess;
    g_vfs.xFullPathname = hookedFullPathname;
    g_vfs.xDlOpen = hookedDlOpen;
    g_vfs.xDlError = hookedDlError;
    g_vfs.xDlSym = hookedDlSym;
    g_vfs.xDlClose = hookedDlClose;
    g_vfs.xRandomness = hookedRandomness;
    g_vfs.xSleep = hookedSleep;
    g_vfs.xCurrentTime = hookedCurrentTime;
    g_vfs.xGetLastError = hookedGetLastError;
    g_vfs.xCurrentTimeInt64 = hookedCurrentTimeInt64;
    // Registered without being made the default; only a live instance makes it the default.
    if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK)
        throw std::runtime_error("cannot register the test file system");
}

} // namespace

SQLiteFileHooks::SQLiteFileHooks() {
    registerOnce();
    SQLiteFileHooks* expected = nullptr;
    // Checked before becoming the default, so a refused second instance leaves the first one's
    // setup untouched.
    if (!g_hooks.compare_exchange_strong(expected, this))
        throw std::logic_error("only one SQLiteFileHooks at a time");
    sqlite3_vfs_register(&g_vfs, 1);
}

SQLiteFileHooks::~SQLiteFileHooks() {
    // Connections opened while the instance lived keep using the wrapper; from here on their calls
    // only forward.
    sqlite3_vfs_register(g_real, 1);
    g_hooks.store(nullptr);
}
