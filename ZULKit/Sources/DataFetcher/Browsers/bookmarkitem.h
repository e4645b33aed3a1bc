#pragma once

#include "date.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>

// A browser bookmark, identified by `id`.
class BookmarkItem {
public:
    using ID = std::int64_t;

    BookmarkItem(ID id, QString url, QString title, Date dateAdded)
        : m_id(id), m_url(std::move(url)), m_title(std::move(title)), m_dateAdded(dateAdded) {}

    [[nodiscard]] ID id() const { return m_id; }
    [[nodiscard]] const QString& url() const { return m_url; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] Date dateAdded() const { return m_dateAdded; }

    // Keys "id", "url", "title", "dateAdded"; the date as seconds since 2001.
    [[nodiscard]] QJsonObject encode() const;
    // Every key is required, spelled exactly; unknown keys are ignored. Throws DecodingError.
    static BookmarkItem decode(const QJsonObject& object);

private:
    ID m_id = 0;
    QString m_url;
    QString m_title;
    Date m_dateAdded;
};
