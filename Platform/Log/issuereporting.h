#pragma once

#include <QString>
#include <QStringList>

// Reports a runtime issue: a programming mistake that the program survives,
// such as calling an operation that was never implemented. The text goes to the
// log at error level; a test observes it through an IssueCapture.
void reportIssue(const QString& text);

// Collects every reported issue while it lives (tests only); nested captures stack.
class IssueCapture {
public:
    IssueCapture();
    ~IssueCapture();
    IssueCapture(const IssueCapture&) = delete;
    IssueCapture& operator=(const IssueCapture&) = delete;

    [[nodiscard]] QStringList issues() const;
    void append(const QString& text);

private:
    struct State;
    State* m_state;
    IssueCapture* m_previous;
};
