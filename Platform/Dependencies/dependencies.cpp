/*
 * Keeps the process-wide dependency context in one atomic, so any thread can set or read it.
 */
#include "dependencies.h"

#include <atomic>

namespace Dependencies {
namespace {
std::atomic<Context> g_context{Context::Live};
} // namespace

void setContext(Context context) {
    g_context.store(context);
}

Context context() {
    return g_context.load();
}

} // namespace Dependencies
