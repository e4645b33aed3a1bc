#pragma once

#include "messagegroup.h"
#include "sortoption.h"

#include <QList>

// Orders message groups by the user's sort option. Every sort is stable: groups the
// comparator does not order keep their input order.
class MessageGroupSorter {
public:
    MessageGroupSorter() = delete;

    // A sorted copy; the input is left as it is.
    [[nodiscard]] static QList<MessageGroup> sort(const QList<MessageGroup>& groups, SortOption option);

    // By the date of the last (newest) message; a group without messages counts as
    // the distant past.
    [[nodiscard]] static bool lastMessageDateComparator(const MessageGroup& a, const MessageGroup& b,
                                                        bool ascending);
    // More messages first.
    [[nodiscard]] static bool mostMessagesComparator(const MessageGroup& a, const MessageGroup& b);
    // By the contact's name (the sender without a contact), A to Z, case-insensitive
    // in the user's locale.
    [[nodiscard]] static bool alphabeticalComparator(const MessageGroup& a, const MessageGroup& b);
};
