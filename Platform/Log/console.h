#pragma once

#include <QString>
#include <QStringList>

// Standard output: the plain diagnostic lines the application prints (for example
// "Setting up application"). Every such line goes through printLine, so that a
// test can read them with a ConsoleCapture instead of scraping the process output.
void printLine(const QString& line);

// Collects the printed lines while it lives (tests only); nested captures stack.
// Lines are still written to standard output as well.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    [[nodiscard]] QStringList lines() const;
    void clear();
    void append(const QString& line);

private:
    struct State;
    State* m_state;
    ConsoleCapture* m_previous;
};
