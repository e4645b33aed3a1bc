/*
 * Formats printf-style log messages in two forms, full and redacted, and sends them either to the
 * innermost LogCapture or to syslog. formatLogMessage walks the format string, copies literal
 * runs, turns "%%" into "%" and replaces each conversion with the next argument's text or
 * "<private>". Logger::log builds both texts for every entry: a capture receives the whole entry,
 * and otherwise only the redacted text reaches syslog. Captures stack through a saved previous
 * pointer guarded by g_captureMutex, and each capture keeps its entries behind its own mutex.
 */
#include "logger.h"

#include <QByteArray>

#include <mutex>
#include <syslog.h>

namespace {

std::mutex g_captureMutex;
LogCapture* g_capture = nullptr;

int syslogPriority(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return LOG_DEBUG;
    case LogLevel::Info:
        return LOG_INFO;
    case LogLevel::Error:
        return LOG_ERR;
    }
    // Reached only for a value outside the enumerators, which is logged at info level.
    return LOG_INFO;
}

} // namespace

QString LogArgument::text() const {
    return std::visit(
        [](const auto& value) -> QString {
            using V = std::decay_t<decltype(value)>;
            // Strings pass through unchanged; every other stored type is formatted with
            // QString::number.
            if constexpr (std::is_same_v<V, QString>)
                return value;
            else
                return QString::number(value);
        },
        m_value);
}

QString formatLogMessage(std::string_view format, const QList<LogArgument>& arguments, bool redact) {
    QString out;
    qsizetype next = 0;
    auto takeArgument = [&]() -> QString {
        // Conversions beyond the supplied arguments render as "(null)"; surplus arguments are
        // ignored.
        if (next >= arguments.size())
            return QStringLiteral("(null)");
        return arguments[next++].text();
    };
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            std::size_t end = format.find('%', i);
            if (end == std::string_view::npos)
                end = format.size();
            // The whole literal run up to the next '%' is copied in one piece.
            out += QString::fromUtf8(format.data() + i, qsizetype(end - i));
            i = end;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        // "%{public}s", "%{private}s", "%s", "%ld", "%lld", "%d", "%f"
        std::size_t j = i + 1;
        bool isPublic = false;
        bool isPrivate = false;
        if (j < format.size() && format[j] == '{') {
            std::size_t close = format.find('}', j);
            // An unclosed "{" ends formatting, and the rest of the format from this '%' on is
            // dropped.
            if (close == std::string_view::npos)
                break;
            std::string_view privacy = format.substr(j + 1, close - j - 1);
            isPublic = privacy == "public";
            isPrivate = privacy == "private";
            j = close + 1;
        }
        // Length modifiers are skipped and never checked against the argument; the conversion
        // character only decides between string and scalar, so "%ld" with 5 gives "5".
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'z'))
            ++j;
        // A format that ends right after '%', or after its modifiers, also stops here.
        if (j >= format.size())
            break;
        const char conversion = format[j];
        const QString value = takeArgument();
        const bool isString = conversion == 's' || conversion == '@';
        // Dynamic strings are private unless marked public; scalars are public unless marked private.
        const bool hide = redact && (isPrivate || (isString && !isPublic));
        out += hide ? QStringLiteral("<private>") : value;
        i = j + 1;
    }
    return out;
}

Logger::Logger(QString subsystem, QString category)
    : m_subsystem(std::move(subsystem)), m_category(std::move(category)) {}

void Logger::log(LogLevel level, std::string_view format, const QList<LogArgument>& arguments) const {
    // Both texts are kept, so a test capture sees the unredacted text while syslog only ever gets
    // the redacted one.
    LogEntry entry{m_subsystem, m_category, level, formatLogMessage(format, arguments, false),
                   formatLogMessage(format, arguments, true)};
    {
        std::lock_guard lock(g_captureMutex);
        if (g_capture) {
            g_capture->append(entry);
            // A captured entry does not reach syslog at all.
            return;
        }
    }
    const QByteArray line =
        QStringLiteral("[%1:%2] %3").arg(m_subsystem, m_category, entry.redactedText).toUtf8();
    syslog(syslogPriority(level), "%s", line.constData());
}

struct LogCapture::State {
    mutable std::mutex mutex;
    QList<LogEntry> entries;
};

LogCapture::LogCapture() : m_state(new State) {
    std::lock_guard lock(g_captureMutex);
    m_previous = g_capture;
    g_capture = this;
}

LogCapture::~LogCapture() {
    {
        std::lock_guard lock(g_captureMutex);
        g_capture = m_previous;
    }
    delete m_state;
}

void LogCapture::append(const LogEntry& entry) {
    std::lock_guard lock(m_state->mutex);
    m_state->entries.append(entry);
}

QList<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->entries;
}

QList<LogEntry> LogCapture::entries(const QString& category) const {
    QList<LogEntry> result;
    // entries() returns a copy taken under the lock, so the filtering runs without holding the
    // mutex.
    for (const LogEntry& entry : entries())
        if (entry.category == category)
            result.append(entry);
    return result;
}

QStringList LogCapture::texts(const QString& category) const {
    QStringList result;
    for (const LogEntry& entry : entries(category))
        result.append(entry.text);
    return result;
}

void LogCapture::clear() {
    std::lock_guard lock(m_state->mutex);
    m_state->entries.clear();
}
