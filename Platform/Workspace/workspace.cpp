/*
 * Three ways of opening links. The base class parses text strictly and passes only valid URLs to
 * open(); the desktop version hands text that QUrl rejects to xdg-open; the recording version
 * stores what it gets under a mutex and answers with a settable result.
 */
#include "workspace.h"

#include <QDesktopServices>
#include <QProcess>

// Text that strict parsing rejects returns false, and open() is never called for it.
bool Workspace::openLink(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && open(url);
}

bool DesktopWorkspace::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// Invalid text is not refused here: it goes to xdg-open unparsed, and the answer is only whether
// that process started.
bool DesktopWorkspace::openLink(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (url.isValid())
        return open(url);
    // The desktop's opener takes the text as it is.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {link});
}

// Records the URL in both lists, fully encoded as text, so openedLinks() covers both entry points.
bool RecordingWorkspace::open(const QUrl& url) {
    std::lock_guard lock(m_mutex);
    m_opened.append(url);
    m_links.append(url.toString(QUrl::FullyEncoded));
    return m_accepts;
}

// Text is recorded only as text and never parsed, so openedURLs() leaves it out.
bool RecordingWorkspace::openLink(const QString& link) {
    std::lock_guard lock(m_mutex);
    m_links.append(link);
    return m_accepts;
}

QStringList RecordingWorkspace::openedLinks() const {
    std::lock_guard lock(m_mutex);
    return m_links;
}

QList<QUrl> RecordingWorkspace::openedURLs() const {
    std::lock_guard lock(m_mutex);
    return m_opened;
}

void RecordingWorkspace::setAccepts(bool accepts) {
    std::lock_guard lock(m_mutex);
    m_accepts = accepts;
}
