#include "workspace.h"

#include <QDesktopServices>

bool DesktopWorkspace::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool RecordingWorkspace::open(const QUrl& url) {
    std::lock_guard lock(m_mutex);
    m_opened.append(url);
    return m_accepts;
}

QList<QUrl> RecordingWorkspace::openedURLs() const {
    std::lock_guard lock(m_mutex);
    return m_opened;
}

void RecordingWorkspace::setAccepts(bool accepts) {
    std::lock_guard lock(m_mutex);
    m_accepts = accepts;
}
