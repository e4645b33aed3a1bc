// The address book's costs on a book of 5,000 cards, 300 of them with a photo:
// the first parse of the whole book, and a look-up once it is parsed, both with one
// store kept and with a new store per look-up (as the grouping service makes them).
// Run: bench_contactstore --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "addressbookcache.h"
#include "contactstore.h"
#include "dependencies.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Contacts;

namespace {

constexpr int cardCount = 5000;
// Integer division gives 16, so cards 0, 16, …, 4992 carry a photo: 313 cards rather than exactly
// 300.
constexpr int photoEvery = cardCount / 300;

// The byte pattern is fixed, so every run builds the same book.
QByteArray photo() {
    // About 12 kB, the size of an address book's thumbnail.
    QByteArray bytes(9000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) % 251);
    return bytes.toBase64();
}

// The cell number of card i: the exchange is 200 plus i/100 and the line is i padded to four
// digits, so card 1234 gets +1 (555) 212-1234, and all 5,000 numbers differ.
QString numberOf(int i) {
    return QStringLiteral("+1 (555) %1-%2").arg(200 + i / 100).arg(i % 10000, 4, 10, QLatin1Char('0'));
}

QByteArray book() {
    const QByteArray picture = photo();
    QByteArray text;
    for (int i = 0; i < cardCount; ++i) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        text += "N:Family" + QByteArray::number(i) + ";Given" + QByteArray::number(i) + ";;;\r\n";
        text += "FN:Given" + QByteArray::number(i) + " Family" + QByteArray::number(i) + "\r\n";
        text += "TEL;TYPE=CELL:" + numberOf(i).toUtf8() + "\r\n";
        if (i % 3 == 0)
            text += "TEL;TYPE=WORK:555-0" + QByteArray::number(100 + i % 900) + "\r\n";
        text += "EMAIL;TYPE=INTERNET:person" + QByteArray::number(i) + "@example.com\r\n";
        if (i % photoEvery == 0) {
            QByteArray line = "PHOTO;ENCODING=b;TYPE=JPEG:" + picture;
            // Folds the line as vCard does, with a break and a space after 75 characters and then
            // every 77 positions. Each insertion adds three bytes, so every continuation line is
            // 75 characters including its leading space.
            for (qsizetype at = 75; at < line.size(); at += 77)
                line.insert(at, "\r\n ");
            text += line + "\r\n";
        }
        text += "END:VCARD\r\n";
    }
    return text;
}

// The temporary directory is constructed before the body runs, so the file lands inside it. The
// folder and the book are removed when the static instance is destroyed at exit.
struct Book {
    Book() {
        QFile file(dir.filePath("book.vcf"));
        file.open(QIODevice::WriteOnly);
        file.write(book());
    }
    QTemporaryDir dir;
};

// Built on first use, outside any timed loop, and shared by all the benchmarks.
Book& sharedBook() {
    static Book instance;
    return instance;
}

void BM_FirstParse(benchmark::State& state) {
    const QString folder = sharedBook().dir.path();
    for (auto _ : state) {
        // Emptying the shared cache makes each iteration parse the whole book again instead of
        // reusing the last parse.
        detail::AddressBookCache::clear();
        const ContactStore store(folder, QStringLiteral("US"));
        int count = 0;
        store.enumerateContacts({{ContactKey::givenName}}, [&](const Contact&, bool&) { ++count; });
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_FirstParse)->Unit(benchmark::kMillisecond);

template <bool newStorePerLookUp> void BM_LookUpPhoneNumber(benchmark::State& state) {
    const QString folder = sharedBook().dir.path();
    QStringList handles;
    // Handle i is the cell number of card 25·i in unformatted international form; for example, i =
    // 4 gives +15552010100, which is card 100's number. The 200 handles span cards 0 to 4975.
    for (int i = 0; i < 200; ++i)
        handles.append(QStringLiteral("+1555%1%2")
                           .arg(200 + i * 25 / 100)
                           .arg((i * 25) % 10000, 4, 10, QLatin1Char('0')));
    const ContactStore kept(folder, QStringLiteral("US"));
    const QList<ContactKey> keys{ContactKey::givenName, ContactKey::familyName, ContactKey::phoneNumbers,
                                 ContactKey::emailAddresses, ContactKey::imageData};
    // Parsed once, and every handle read once, before timing.
    for (const QString& handle : handles)
        (void)kept.unifiedContacts(Predicate::matchingPhoneNumber(PhoneNumber(handle)), keys);
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& handle = handles[i++ % handles.size()];
        // This variant adds the cost of building a store on each look-up against the book already
        // parsed above.
        if constexpr (newStorePerLookUp) {
            const ContactStore store(folder, QStringLiteral("US"));
            benchmark::DoNotOptimize(
                store.unifiedContacts(Predicate::matchingPhoneNumber(PhoneNumber(handle)), keys));
        } else {
            benchmark::DoNotOptimize(
                kept.unifiedContacts(Predicate::matchingPhoneNumber(PhoneNumber(handle)), keys));
        }
    }
}
BENCHMARK(BM_LookUpPhoneNumber<false>)->Name("BM_LookUpPhoneNumber/keptStore");
BENCHMARK(BM_LookUpPhoneNumber<true>)->Name("BM_LookUpPhoneNumber/newStore");

void BM_LookUpEmailAddress(benchmark::State& state) {
    const ContactStore store(sharedBook().dir.path(), QStringLiteral("US"));
    (void)store.unifiedContacts(Predicate::matchingEmailAddress("person1@example.com"),
                                {ContactKey::givenName});
    int i = 0;
    for (auto _ : state) {
        // The case differs from the stored person<i>@example.com, so every look-up needs the
        // case-blind match, and i cycles through all the cards.
        const QString address = QStringLiteral("Person%1@Example.com").arg(i++ % cardCount);
        benchmark::DoNotOptimize(store.unifiedContacts(Predicate::matchingEmailAddress(address),
                                                       {ContactKey::givenName, ContactKey::familyName}));
    }
}
BENCHMARK(BM_LookUpEmailAddress);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
