/*
 * Writes diagnostic lines to standard output and lets stacked ConsoleCapture objects collect them.
 * A global pointer under g_mutex names the innermost capture. Each capture saves the previous
 * pointer and restores it when destroyed, so captures must end in reverse order of creation.
 */
#include "console.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
ConsoleCapture* g_capture = nullptr;
} // namespace

struct ConsoleCapture::State {
    mutable std::mutex mutex;
    QStringList lines;
};

void printLine(const QString& line) {
    std::lock_guard lock(g_mutex);
    // Recording and writing both happen under g_mutex, so lines from different threads stay whole
    // and in the same order in the capture and in the output.
    if (g_capture)
        g_capture->append(line);
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushing after each line makes the output appear at once even when standard output is a
    // pipe.
    std::fflush(stdout);
}

ConsoleCapture::ConsoleCapture() : m_state(new State) {
    std::lock_guard lock(g_mutex);
    m_previous = g_capture;
    g_capture = this;
}

ConsoleCapture::~ConsoleCapture() {
    {
        std::lock_guard lock(g_mutex);
        g_capture = m_previous;
    }
    delete m_state;
}

QStringList ConsoleCapture::lines() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->lines;
}

void ConsoleCapture::clear() {
    std::lock_guard lock(m_state->mutex);
    m_state->lines.clear();
}

void ConsoleCapture::append(const QString& line) {
    std::lock_guard lock(m_state->mutex);
    m_state->lines.append(line);
}
