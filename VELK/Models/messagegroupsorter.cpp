/*
 * Orders message groups for the four sort options, always on a copy and with stable sorts, so
 * groups that tie keep the order they came in. A group with no messages dates from the distant
 * past, and the alphabetical order uses the matched contact's name where there is one, else the
 * sender.
 */
#include "messagegroupsorter.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace {

Date lastMessageDate(const MessageGroup& group) {
    // So a group with no messages sorts last under shortestTime and first under longestTime.
    return group.messages.isEmpty() ? Date::distantPast() : group.messages.constLast().date;
}

const QString& displayedName(const MessageGroup& group) {
    return group.contact ? group.contact->name : group.sender;
}

QCollator userCollator() {
    QCollator collator{QLocale()};
    // Case-insensitive, in the current locale's collation.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool alphabeticallyBefore(const QCollator& collator, const MessageGroup& a, const MessageGroup& b) {
    return collator.compare(displayedName(a), displayedName(b)) < 0;
}

} // namespace

QList<MessageGroup> MessageGroupSorter::sort(const QList<MessageGroup>& groups, SortOption option) {
    QList<MessageGroup> sorted = groups;
    switch (option) {
    case SortOption::shortestTime:
        std::stable_sort(sorted.begin(), sorted.end(), [](const MessageGroup& a, const MessageGroup& b) {
            // Descending by last message date: the group whose newest message is the most recent
            // comes first.
            return lastMessageDateComparator(a, b, false);
        });
        break;
    case SortOption::longestTime:
        std::stable_sort(sorted.begin(), sorted.end(), [](const MessageGroup& a, const MessageGroup& b) {
            return lastMessageDateComparator(a, b, true);
        });
        break;
    case SortOption::mostMessages:
        // More messages first; equal counts keep their input order.
        std::stable_sort(sorted.begin(), sorted.end(), mostMessagesComparator);
        break;
    case SortOption::alphabetical: {
        // One collator for the whole sort: making one per comparison is costly.
        const QCollator collator = userCollator();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&collator](const MessageGroup& a, const MessageGroup& b) {
                             return alphabeticallyBefore(collator, a, b);
                         });
        break;
    }
    }
    return sorted;
}

bool MessageGroupSorter::lastMessageDateComparator(const MessageGroup& a, const MessageGroup& b,
                                                   bool ascending) {
    return ascending ? lastMessageDate(a) < lastMessageDate(b) : lastMessageDate(a) > lastMessageDate(b);
}

bool MessageGroupSorter::mostMessagesComparator(const MessageGroup& a, const MessageGroup& b) {
    return a.messages.size() > b.messages.size();
}

bool MessageGroupSorter::alphabeticalComparator(const MessageGroup& a, const MessageGroup& b) {
    // Builds a collator for this one comparison, where sort() shares a single collator across the
    // whole sort.
    return alphabeticallyBefore(userCollator(), a, b);
}
