#include "bookmarkitem.h"

#include "coding.h"

QJsonObject BookmarkItem::encode() const {
    QJsonObject object;
    object.insert(QStringLiteral("id"), qint64(m_id));
    object.insert(QStringLiteral("url"), m_url);
    object.insert(QStringLiteral("title"), m_title);
    object.insert(QStringLiteral("dateAdded"), m_dateAdded.toJson());
    return object;
}

BookmarkItem BookmarkItem::decode(const QJsonObject& object) {
    using namespace coding;
    const auto id = requireInt64(object, QStringLiteral("id"));
    auto url = requireString(object, QStringLiteral("url"));
    auto title = requireString(object, QStringLiteral("title"));
    const Date dateAdded = requireDate(object, QStringLiteral("dateAdded"));
    return {id, std::move(url), std::move(title), dateAdded};
}
