/*
 * Builds MessagesFetcher records, either with closures that only report their operation as
 * unimplemented, or with five closures supplied by the caller and moved into place.
 */
#include "messagesfetcher.h"

#include "unimplemented.h"

// Each default carries the operation's qualified name, so the report shows which of the five
// operations was called.
MessagesFetcher::MessagesFetcher()
    : _fetchAll(unimplemented<Fetch()>(QStringLiteral("MessagesFetcher.fetchAll"))),
      _fetchNew(unimplemented<Fetch(Date)>(QStringLiteral("MessagesFetcher.fetchNew"))),
      _fetchFrom(unimplemented<Fetch(Date, Date)>(QStringLiteral("MessagesFetcher.fetchFrom"))),
      _fetchReadUnreplied(
          unimplemented<Fetch(std::int64_t)>(QStringLiteral("MessagesFetcher.fetchReadUnreplied"))),
      _openConversation(
          unimplemented<void(const QString&)>(QStringLiteral("MessagesFetcher.openConversation"))) {}

// The closures are taken by value and moved in; nothing checks that one is non-empty.
MessagesFetcher::MessagesFetcher(std::function<Fetch()> fetchAll, std::function<Fetch(Date)> fetchNew,
                                 std::function<Fetch(Date, Date)> fetchFrom,
                                 std::function<Fetch(std::int64_t)> fetchReadUnreplied,
                                 std::function<void(const QString&)> openConversation)
    : _fetchAll(std::move(fetchAll)), _fetchNew(std::move(fetchNew)), _fetchFrom(std::move(fetchFrom)),
      _fetchReadUnreplied(std::move(fetchReadUnreplied)), _openConversation(std::move(openConversation)) {}
