#pragma once

// Work on a thread of the process's own (not Qt's shared pool, which the application
// waits for as it ends) that may still run when the event loop has ended: an
// address-book read, a photo decode. Such work reads what the process keeps in
// statics (caches, the settings, Qt's own), which the process destroys once main
// returns; while any runs, the process must end without destroying them.
//
// Hold one of these for as long as the work runs.
class UnfinishedWork {
public:
    UnfinishedWork();
    ~UnfinishedWork();
    UnfinishedWork(const UnfinishedWork&) = delete;
    UnfinishedWork& operator=(const UnfinishedWork&) = delete;

    // Whether any such work runs now.
    [[nodiscard]] static bool any();
};
