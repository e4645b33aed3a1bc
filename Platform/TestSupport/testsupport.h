#pragma once

#include "dependencies.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Shared pieces of every test executable.
namespace TestSupport {

// Puts the registry in its test context before any key is read.
void prepareTestProcess();

// Runs a task to completion on the current thread's event loop, with a generous
// bound: a task that never finishes fails the test instead of hanging CI.
namespace detail {

template <typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, Outcome<T>& outcome, QEventLoop& loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.value = true;
        } else {
            outcome.value = co_await std::move(task);
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.done = true;
    loop.quit();
}

} // namespace detail

// Runs a task to completion on the current thread's event loop and returns its
// result or rethrows its error. A task that does not finish within the generous
// bound fails the test instead of hanging CI.
template <typename T>
T await(QCoro::Task<T>&& task, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    detail::Outcome<T> outcome;
    QEventLoop loop;
    auto runner = detail::capture<T>(std::move(task), outcome, loop);
    if (!outcome.done) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { qFatal("a task did not finish within its bound"); });
        guard.start(bound);
        loop.exec();
    }
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// A temporary folder that is also $HOME while it lives, so every "~/..." path of
// the system points into it.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString& relative) const { return m_dir.filePath(relative); }
    // Creates the folder (and its parents) under the home and returns its path.
    QString makePath(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    bool m_hadHome = false;
};

} // namespace TestSupport

// Test mains: QTEST_GUILESS_MAIN / QTEST_MAIN with the test context installed.
#define VELK_TEST_MAIN(TestObject)                                                                           \
    int main(int argc, char** argv) {                                                                        \
        TestSupport::prepareTestProcess();                                                                   \
        QCoreApplication app(argc, argv);                                                                    \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

#define VELK_GUI_TEST_MAIN(TestObject)                                                                       \
    int main(int argc, char** argv) {                                                                        \
        TestSupport::prepareTestProcess();                                                                   \
        QGuiApplication app(argc, argv);                                                                     \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
