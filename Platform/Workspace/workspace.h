#pragma once

#include "dependencies.h"

#include <QList>
#include <QString>
#include <QStringList>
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
    // Opens a link given as text. QUrl takes only DNS names as hosts, so a link
    // whose authority is a phone number ("sms://+15555550123?") cannot pass through
    // open(). The default hands the links QUrl can hold to open().
    virtual bool openLink(const QString& link);
};

// The desktop's own handlers (QDesktopServices).
class DesktopWorkspace final : public Workspace {
public:
    bool open(const QUrl& url) override;
    bool openLink(const QString& link) override;
};

// Records every URL instead of opening it (tests, and the test value of the key).
class RecordingWorkspace final : public Workspace {
public:
    bool open(const QUrl& url) override;
    bool openLink(const QString& link) override;
    [[nodiscard]] QList<QUrl> openedURLs() const;
    // Every link opened, either way, as text.
    [[nodiscard]] QStringList openedLinks() const;
    void setAccepts(bool accepts);

private:
    mutable std::mutex m_mutex;
    QList<QUrl> m_opened;
    QStringList m_links;
    bool m_accepts = true;
};

struct WorkspaceKey {
    using Value = std::shared_ptr<Workspace>;
    static Value liveValue() { return std::make_shared<DesktopWorkspace>(); }
    static Value testValue() { return std::make_shared<RecordingWorkspace>(); }
};
