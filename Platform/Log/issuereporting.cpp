/*
 * Sends runtime issues to the innermost IssueCapture, if one exists, and always to the error log.
 * Captures stack through a saved previous pointer under g_mutex, and each capture keeps its issues
 * behind its own mutex.
 */
#include "issuereporting.h"

#include "logger.h"

#include <mutex>

namespace {
std::mutex g_mutex;
IssueCapture* g_capture = nullptr;
} // namespace

struct IssueCapture::State {
    mutable std::mutex mutex;
    QStringList issues;
};

void reportIssue(const QString& text) {
    {
        std::lock_guard lock(g_mutex);
        if (g_capture)
            g_capture->append(text);
    }
    // The logger is built once, on first use. Logging happens outside g_mutex and even when a
    // capture took the text; "%{public}s" keeps the text from being redacted.
    static const Logger logger(QStringLiteral("com.velk.issues"), QStringLiteral("IssueReporting"));
    logger.error("%{public}s", text);
}

IssueCapture::IssueCapture() : m_state(new State) {
    std::lock_guard lock(g_mutex);
    m_previous = g_capture;
    g_capture = this;
}

IssueCapture::~IssueCapture() {
    {
        std::lock_guard lock(g_mutex);
        g_capture = m_previous;
    }
    delete m_state;
}

QStringList IssueCapture::issues() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->issues;
}

void IssueCapture::append(const QString& text) {
    std::lock_guard lock(m_state->mutex);
    m_state->issues.append(text);
}
