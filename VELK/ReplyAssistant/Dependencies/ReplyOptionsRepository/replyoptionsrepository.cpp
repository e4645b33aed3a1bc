#include "replyoptionsrepository.h"

#include "homefolder.h"

#include <QDir>

FileReplyOptionsRepository::FileReplyOptionsRepository(std::optional<QString> baseDirectory) {
    const QString base = baseDirectory.value_or(QDir(homeDirectory()).filePath(QStringLiteral("Documents")));
    m_replyOptionsDirectory = QDir(base).filePath(QStringLiteral(".velk/ReplyOptions"));
    // A folder that cannot be made (no permission, say) leaves a repository that
    // simply has nowhere to write yet.
    QDir().mkpath(m_replyOptionsDirectory);
}
