#pragma once

#include "eventstream.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace TestSupport {

// A file-event clock that only moves when the test moves it.
class ManualClock final : public FileEventClock {
public:
    void callAfter(double seconds, QObject* context, std::function<void()> due) const override {
        m_requests.append(seconds);
        m_calls.append(Call{m_now + seconds, context, std::move(due)});
    }

    // Moves the clock on and makes the calls that are due by then, in order.
    void advance(double seconds) {
        m_now += seconds;
        QList<Call> due;
        for (qsizetype i = 0; i < m_calls.size();) {
            if (m_calls[i].at <= m_now)
                due.append(m_calls.takeAt(i));
            else
                ++i;
        }
        for (const Call& call : due)
            if (call.context)
                call.due();
    }
    // The delays asked for, in order.
    [[nodiscard]] const QList<double>& requests() const { return m_requests; }

private:
    struct Call {
        double at;
        QPointer<QObject> context;
        std::function<void()> due;
    };
    double m_now = 0;
    mutable QList<double> m_requests;
    mutable QList<Call> m_calls;
};

} // namespace TestSupport
