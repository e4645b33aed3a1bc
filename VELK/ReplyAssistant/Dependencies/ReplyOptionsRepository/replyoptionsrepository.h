#pragma once

#include "aireplyoption.h"
#include "dependencies.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// A store for drafted reply options. The drafts live in the reply assistant's
// memory today; the store is the place they will be kept once they outlive it.
class ReplyOptionsRepository {
public:
    virtual ~ReplyOptionsRepository() = default;
};

// Keeps drafts in ".velk/ReplyOptions" under a base folder (by default the
// user's Documents folder). Making one creates that folder when it can.
class FileReplyOptionsRepository final : public ReplyOptionsRepository {
public:
    explicit FileReplyOptionsRepository(std::optional<QString> baseDirectory = std::nullopt);

    [[nodiscard]] const QString& replyOptionsDirectory() const { return m_replyOptionsDirectory; }

private:
    QString m_replyOptionsDirectory;
};

// Keeps drafts per message identifier for the life of the object.
class InMemoryReplyOptionsRepository final : public ReplyOptionsRepository {
public:
    InMemoryReplyOptionsRepository() = default;

    QHash<std::int64_t, QList<AIReplyOption>> replyOptionsDict;
};

struct ReplyOptionsRepositoryKey {
    using Value = std::shared_ptr<ReplyOptionsRepository>;
    static constexpr const char* name = "replyOptionsRepository";
    static Value liveValue() { return std::make_shared<FileReplyOptionsRepository>(); }
    static Value testValue() { return std::make_shared<InMemoryReplyOptionsRepository>(); }
};
