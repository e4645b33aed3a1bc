#include "unfinishedwork.h"

#include <atomic>

namespace {

// Trivially destructible, so that it is still there for work that outlives main.
std::atomic<int> running{0};

} // namespace

UnfinishedWork::UnfinishedWork() {
    running.fetch_add(1);
}

UnfinishedWork::~UnfinishedWork() {
    running.fetch_sub(1);
}

bool UnfinishedWork::any() {
    return running.load() > 0;
}
