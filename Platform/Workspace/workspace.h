#pragma once

#include "dependencies.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <mutex>

// Opens URLs with the desktop's handlers: "sms:" links go to the messaging
// application, settings addresses to the settings panes.
class Workspace {
public:
    virtual ~Workspace() = default;
    // Answers whether a handler accepted the URL.
    virtual bool open(const QUrl& url) = 0;
};

// The desktop's own handlers (QDesktopServices).
class DesktopWorkspace final : public Workspace {
public:
    bool open(const QUrl& url) override;
};

// Records every URL instead of opening it (tests, and the test value of the key).
class RecordingWorkspace final : public Workspace {
public:
    bool open(const QUrl& url) override;
    [[nodiscard]] QList<QUrl> openedURLs() const;
    void setAccepts(bool accepts);

private:
    mutable std::mutex m_mutex;
    QList<QUrl> m_opened;
    bool m_accepts = true;
};

struct WorkspaceKey {
    using Value = std::shared_ptr<Workspace>;
    static Value liveValue() { return std::make_shared<DesktopWorkspace>(); }
    static Value testValue() { return std::make_shared<RecordingWorkspace>(); }
};
