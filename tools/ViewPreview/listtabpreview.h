#pragma once

#include <QString>
#include <QTemporaryDir>

// The list tab's stand-ins for a preview: a home folder of its own with an
// address book of three people, a Messages reader that answers with their
// waiting messages, a chat service that drafts at once, and a workspace that
// opens nothing.
class ListTabPreview {
public:
    // Call before anything reads the home folder or the settings.
    ListTabPreview();

    [[nodiscard]] QString home() const { return m_home.path(); }

private:
    void writeAddressBook() const;
    void installServices() const;

    QTemporaryDir m_home;
};
