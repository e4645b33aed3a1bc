#include "historyitem.h"

#include "coding.h"

QJsonObject HistoryItem::encode() const {
    QJsonObject object;
    object.insert(QStringLiteral("id"), qint64(m_id));
    object.insert(QStringLiteral("url"), m_url);
    object.insert(QStringLiteral("visitTime"), m_visitTime.toJson());
    object.insert(QStringLiteral("title"), m_title);
    return object;
}

HistoryItem HistoryItem::decode(const QJsonObject& object) {
    using namespace coding;
    const auto id = requireInt64(object, QStringLiteral("id"));
    auto url = requireString(object, QStringLiteral("url"));
    const Date visitTime = requireDate(object, QStringLiteral("visitTime"));
    auto title = requireString(object, QStringLiteral("title"));
    return {id, std::move(url), visitTime, std::move(title)};
}
