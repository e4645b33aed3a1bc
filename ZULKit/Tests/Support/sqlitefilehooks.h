#pragma once

#include <QString>

#include <functional>

// Lets a test act at chosen points of SQLite's file work, for faults that no
// schedule can hit on time: a file that shrinks in the middle of a query, a lock
// that a reader is waiting for. While an instance lives it is SQLite's default
// file system for new connections; it passes everything on to the system's own
// and calls the hooks on the way. Connections opened meanwhile keep working
// after it is gone (without hooks).
//
// Hooks run on whatever thread the connection runs on and only see main
// database files (not journals or write-ahead logs).
class SQLiteFileHooks {
public:
    SQLiteFileHooks();
    ~SQLiteFileHooks();
    SQLiteFileHooks(const SQLiteFileHooks&) = delete;
    SQLiteFileHooks& operator=(const SQLiteFileHooks&) = delete;

    // Before each read of a page, through a read call or a memory map.
    std::function<void(const QString& path, qint64 offset)> beforeRead;
    // After each attempt to raise a lock, with SQLite's result code for it.
    std::function<void(const QString& path, int result)> afterLock;
};
