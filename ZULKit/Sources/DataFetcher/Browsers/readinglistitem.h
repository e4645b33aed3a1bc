#pragma once

#include "date.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>

// An entry of a browser's reading list, identified by `id`.
class ReadingListItem {
public:
    using ID = std::int64_t;

    ReadingListItem(ID id, QString url, QString title, QString previewText, Date dateAdded)
        : m_id(id), m_url(std::move(url)), m_title(std::move(title)), m_previewText(std::move(previewText)),
          m_dateAdded(dateAdded) {}

    [[nodiscard]] ID id() const { return m_id; }
    [[nodiscard]] const QString& url() const { return m_url; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& previewText() const { return m_previewText; }
    [[nodiscard]] Date dateAdded() const { return m_dateAdded; }

    // Keys "id", "url", "title", "previewText", "dateAdded"; the date as seconds since 2001.
    [[nodiscard]] QJsonObject encode() const;
    // Every key is required, spelled exactly; unknown keys are ignored. Throws DecodingError.
    static ReadingListItem decode(const QJsonObject& object);

private:
    ID m_id = 0;
    QString m_url;
    QString m_title;
    QString m_previewText;
    Date m_dateAdded;
};
