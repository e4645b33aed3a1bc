#pragma once

#include <QString>
#include <QList>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

// The system log: a handle per (subsystem, category), printf-style formats with
// "%s" (private by default), "%{public}s" and "%ld". Lines reach syslog as
// "[subsystem:category] text"; a LogCapture installed by a test sees every entry
// with its full, unredacted text instead.
enum class LogLevel { Debug, Info, Error };

struct LogEntry {
    QString subsystem;
    QString category;
    LogLevel level;
    QString text;          // every argument written out
    QString redactedText;  // what syslog receives: private arguments as "<private>"
};

class LogArgument {
public:
    LogArgument(const QString& text) : m_value(text) {}
    LogArgument(const char* text) : m_value(QString::fromUtf8(text)) {}
    LogArgument(const std::string& text) : m_value(QString::fromStdString(text)) {}
    LogArgument(std::string_view text) : m_value(QString::fromUtf8(text.data(), qsizetype(text.size()))) {}
    template <typename Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
    LogArgument(Int number) : m_value(static_cast<std::int64_t>(number)) {}
    LogArgument(double number) : m_value(number) {}

    [[nodiscard]] QString text() const;

private:
    std::variant<QString, std::int64_t, double> m_value;
};

// Expands a format; `redact` decides whether "%s" arguments are written as "<private>".
QString formatLogMessage(std::string_view format, const QList<LogArgument>& arguments, bool redact);

class Logger {
public:
    Logger(QString subsystem, QString category);

    template <typename... Args>
    void debug(std::string_view format, const Args&... args) const {
        log(LogLevel::Debug, format, {LogArgument(args)...});
    }
    template <typename... Args>
    void info(std::string_view format, const Args&... args) const {
        log(LogLevel::Info, format, {LogArgument(args)...});
    }
    template <typename... Args>
    void error(std::string_view format, const Args&... args) const {
        log(LogLevel::Error, format, {LogArgument(args)...});
    }

    void log(LogLevel level, std::string_view format, const QList<LogArgument>& arguments) const;

    [[nodiscard]] const QString& subsystem() const { return m_subsystem; }
    [[nodiscard]] const QString& category() const { return m_category; }

private:
    QString m_subsystem;
    QString m_category;
};

// Collects every log entry of the process while it lives (tests only). Nested
// captures stack: the innermost one receives the entries.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] QList<LogEntry> entries() const;
    [[nodiscard]] QList<LogEntry> entries(const QString& category) const;
    [[nodiscard]] QStringList texts(const QString& category) const;
    void clear();

    void append(const LogEntry& entry);

private:
    struct State;
    State* m_state;
    LogCapture* m_previous;
};
