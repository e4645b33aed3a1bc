#include "testsupport.h"

#include <cstdlib>

namespace TestSupport {

void prepareTestProcess() {
    Dependencies::setContext(Dependencies::Context::Test);
    // Settings and data of a test never touch the user's own: each test process
    // gets fresh configuration and data folders.
    static QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    static QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

ScopedHome::ScopedHome() {
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_previousHome = qgetenv("HOME");
    qputenv("HOME", m_dir.path().toLocal8Bit());
}

ScopedHome::~ScopedHome() {
    if (m_hadHome)
        qputenv("HOME", m_previousHome);
    else
        qunsetenv("HOME");
}

QString ScopedHome::makePath(const QString& relative) const {
    const QString full = m_dir.filePath(relative);
    QDir().mkpath(full);
    return full;
}

} // namespace TestSupport
