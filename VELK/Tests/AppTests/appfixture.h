#pragma once

#include "appfakes.h"
#include "appmodel.h"
#include "defaultsclient.h"
#include "fulldiskaccessauthorizer.h"
#include "groupingfixtures.h"
#include "messagegroupsfetcher.h"
#include "mixpanelclient.h"

#include <memory>
#include <optional>

// A home with an address book of three people, a Messages reader the test
// answers, a Full Disk Access probe with the test's answer, a grouping service
// over all of them and a recording analytics client.
struct AppFixture {
    TestSupport::ScopedHome home;
    std::shared_ptr<GroupingFixtures::FakeReader> reader = std::make_shared<GroupingFixtures::FakeReader>();
    FullDiskAccessStatus fullDiskAccess = FullDiskAccessStatus::authorized;
    Dependencies::Override<MessagesFetcherKey> readerOverride{GroupingFixtures::makeFetcher(reader)};
    Dependencies::Override<FullDiskAccessAuthorizerKey> authorizerOverride{
        FullDiskAccessAuthorizer::makeLive([this] { return fullDiskAccess; }, std::chrono::milliseconds(10))};
    Dependencies::Override<MixpanelKey> mixpanelOverride{AppFakes::recordingMixpanel()};
    std::unique_ptr<MessageGroupsFetcher> fetcher;
    std::optional<Dependencies::Override<MessageGroupsFetcherDependency>> fetcherOverride;

    static inline const QString ada = QStringLiteral("+15555550100");
    static inline const QString bob = QStringLiteral("+15555550111");
    static inline const QString cy = QStringLiteral("+15555550122");

    // Without an address book the Contacts status stays "not determined".
    explicit AppFixture(bool withAddressBook = true) {
        Dependencies::get<DefaultsKey>()->removeAll();
        // Nor what an earlier test configured.
        DefaultsStore::configuration().removeAll();
        if (withAddressBook)
            GroupingFixtures::writeAddressBook(home, GroupingFixtures::card("Ada", "Lovelace", ada) +
                                                         GroupingFixtures::card("Bob", "Byte", bob) +
                                                         GroupingFixtures::card("Cy", "Coder", cy));
        home.makePath(QStringLiteral("Library/Messages"));
        fetcher = std::make_unique<MessageGroupsFetcher>(QStringLiteral("~/Library/Messages/"), 0.05);
        fetcherOverride.emplace(fetcher.get());
    }

    // The reader answers one waiting message from each of `senders`.
    void waitingSenders(const QStringList& senders) {
        QList<Message> messages;
        std::int64_t id = 0;
        for (const QString& sender : senders) {
            ++id;
            messages.append(GroupingFixtures::message(id, sender, 1000.0 + double(id)));
        }
        reader->answer = [messages](std::int64_t) { return messages; };
    }

    // A model whose own start-up check has finished, holding the statuses the test wants.
    static std::unique_ptr<AppModel> settledModel(const ConsoleCapture& console,
                                                  FullDiskAccessStatus fullDiskAccess,
                                                  Contacts::AuthorizationStatus contactsAccess) {
        auto model = std::make_unique<AppModel>();
        // The check ends with the Contacts line.
        if (!QTest::qWaitFor(
                [&] { return !console.lines().filter(QStringLiteral("contactsAccess: ")).isEmpty(); }, 10000))
            qFatal("the model's permission check did not finish");
        model->setFullDiskAccess(fullDiskAccess);
        model->setContactsAccess(contactsAccess);
        return model;
    }
};
