#pragma once

#include "dependencies.h"

#include <QString>

#include <memory>

namespace Contacts {

// Whether the address book's folder and files can be read. Every permission
// decision of the address book goes through here, so that tests (which run as
// root, whom permissions do not stop) can play a user who may not read them.
class FileAccess {
public:
    virtual ~FileAccess() = default;
    // 0 when `path` exists, is a folder (when `folder`) or a file, and can be read;
    // otherwise the errno that explains why not: ENOENT when it does not exist,
    // EACCES or EPERM when permission is refused, ENOTDIR when a folder was expected.
    [[nodiscard]] virtual int readAccess(const QString& path, bool folder) const = 0;
};

// The file system's own answer (stat and access).
class SystemFileAccess final : public FileAccess {
public:
    [[nodiscard]] int readAccess(const QString& path, bool folder) const override;
};

struct FileAccessKey {
    using Value = std::shared_ptr<const FileAccess>;
    static Value liveValue() { return std::make_shared<SystemFileAccess>(); }
};

} // namespace Contacts
