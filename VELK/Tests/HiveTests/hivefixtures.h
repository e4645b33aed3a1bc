#pragma once

#include "groupingfixtures.h"
#include "hiveviewmodel.h"
#include "messagegroupsfetcher.h"
#include "testsupport.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The hive's world for tests and previews: a home with an address book, a
// Messages reader whose answers the caller sets, the grouping service over both
// and the grid's view model, all installed in the registry while it lives.
namespace HiveFixtures {

struct Person {
    QString given;
    QString family;
    QString phone;
    // Drawn into the card as its photo; none when absent.
    std::optional<QImage> photo;
};

// A made-up portrait: a head and shoulders on a soft background, its colours
// chosen by `seed`.
QImage portrait(int seed, int size = 160);
// A vCard 3.0 card with the photo as base64 PNG.
QString card(const Person& person);

class HiveWorld {
public:
    explicit HiveWorld(const QList<Person>& people);
    ~HiveWorld();

    // The reader answers every later fetch with these messages.
    void answer(const QList<Message>& messages);
    // Answers with these messages and waits for the grouping service to publish.
    void fetch(const QList<Message>& messages);

    [[nodiscard]] const TestSupport::ScopedHome& home() const { return m_home; }
    [[nodiscard]] GroupingFixtures::FakeReader& reader() const { return *m_reader; }
    [[nodiscard]] MessageGroupsFetcher& fetcher() const { return *m_fetcher; }
    [[nodiscard]] HiveViewModel& viewModel() const { return *m_viewModel; }

private:
    TestSupport::ScopedHome m_home;
    std::shared_ptr<GroupingFixtures::FakeReader> m_reader;
    std::optional<Dependencies::Override<MessagesFetcherKey>> m_readerOverride;
    std::unique_ptr<MessageGroupsFetcher> m_fetcher;
    std::optional<Dependencies::Override<MessageGroupsFetcherDependency>> m_fetcherOverride;
    std::unique_ptr<HiveViewModel> m_viewModel;
};

} // namespace HiveFixtures
