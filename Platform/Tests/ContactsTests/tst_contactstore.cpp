/*
 * Exercises ContactStore against vCard folders written into temporary directories. It covers how
 * phone numbers and e-mail addresses match, the order contacts come back in, authorization,
 * re-reading of changed files through the shared address-book cache, stopping a look-up, and what
 * is logged for unreadable, oversized or malformed files. File-system answers are scripted by
 * overriding the FileAccess dependency with classes that return an errno for chosen paths, and the
 * cache's filesRead counter shows how many files were parsed. The fixed book for the matching
 * tests is written once in initTestCase, and the other tests build their own folders.
 */
#include "addressbookcache.h"
#include "contactsfileaccess.h"
#include "contactssettings.h"
#include "contactstore.h"
#include "logger.h"
#include "testsupport.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cerrno>
#include <stop_token>
#include <unistd.h>

using namespace Contacts;

namespace {

// Asking for every key keeps the matching tests independent of which fields a look-up fills.
const QList<ContactKey> allKeys{ContactKey::givenName, ContactKey::familyName, ContactKey::phoneNumbers,
                                ContactKey::emailAddresses, ContactKey::imageData};

// Truncates, so writing a file again replaces its content, which the re-reading tests rely on.
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(data);
}

// The name goes only into FN, yet the tests read it back as givenName from these cards, which have
// no N line.
QByteArray card(const QByteArray& name, const QByteArrayList& lines = {}) {
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\n";
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text + "END:VCARD\r\n";
}

// Keeps the store's order, so comparisons of these lists also check order.
QStringList names(const QList<Contact>& contacts) {
    QStringList result;
    for (const Contact& contact : contacts)
        result.append(contact.givenName);
    return result;
}

// Asks only for the given name and never sets the stop flag, so every contact is visited.
QStringList allNames(const ContactStore& store) {
    QStringList result;
    store.enumerateContacts({{ContactKey::givenName}},
                            [&](const Contact& contact, bool&) { result.append(contact.givenName); });
    return result;
}

// Plays a user whom some paths refuse, or whose disk fails, by errno.
class ScriptedFileAccess final : public FileAccess {
public:
    explicit ScriptedFileAccess(QHash<QString, int> answers) : m_answers(std::move(answers)) {}
    // A path listed in the table gets its errno back, and any other path is answered by the real
    // file system, so only the chosen paths fail.
    int readAccess(const QString& path, bool folder) const override {
        if (const auto found = m_answers.constFind(path); found != m_answers.cend())
            return *found;
        return SystemFileAccess().readAccess(path, folder);
    }

private:
    // Keys have to be the exact path strings the store asks about, so the tests build them with
    // the same filePath calls as the files.
    QHash<QString, int> m_answers;
};

} // namespace

class ContactStoreTest : public QObject {
    Q_OBJECT
private:
    // Holds the fixed book written in initTestCase for all the matching tests.
    QTemporaryDir m_book;

private Q_SLOTS:
    void initTestCase() {
        // people.vcf holds one card per matching rule tested below. shared.vcf repeats Alice's
        // number in two spellings, so a look-up for her number returns a card from each file,
        // people.vcf first.
        writeFile(m_book.filePath("people.vcf"),
                  card("Alice", {"TEL;TYPE=CELL:+1 (555) 010-0100", "EMAIL:Alice@Example.com"}) +
                      card("Desk", {"TEL:555-010-0200 x12"}) + card("Flowers", {"TEL:1-800-FLOWERS"}) +
                      card("Berlin", {"TEL:030 1234567"}) + card("Short", {"TEL:12345"}) +
                      card("Hash", {"TEL:#555 010 0300"}) + card("Mark", {"TEL:x555-010-0400"}) +
                      card("Tilde", {"TEL:555-010-0600~12"}) + card("Pound", {"TEL:555 010 0500#"}) +
                      card("Emergency", {"TEL:+1 911"}) + card("Stray", {"TEL:+1 (555) 01 x0-0700"}) +
                      card("NoNumber", {"EMAIL:nonumber@example.org"}));
        writeFile(m_book.filePath("shared.vcf"),
                  card("Alice's office", {"TEL:+15550100100", "TEL:+1 555 010 0199"}));
    }

    void phoneNumbersMatchAsNumbers_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QStringList>("expected");
        const QStringList alice{"Alice", "Alice's office"};
        // The region is the one assumed for numbers written without a country code; for example,
        // "(555) 010-0100" under US reads as +1 555 010 0100 and matches both Alice cards.
        QTest::newRow("international, unformatted") << "US"
                                                    << "+15550100100" << alice;
        QTest::newRow("international, formatted") << "US"
                                                  << "+1 555-010-0100" << alice;
        QTest::newRow("national form") << "US"
                                       << "(555) 010-0100" << alice;
        QTest::newRow("digits with trunk prefix") << "US"
                                                  << "15550100100" << alice;
        // The same national digits under another country code match nothing.
        QTest::newRow("other country code") << "US"
                                            << "+445550100100" << QStringList{};
        // An extension on only one side still matches, but two different extensions do not, as the
        // Desk rows show.
        QTest::newRow("extension on one side only") << "US"
                                                    << "+1 555 010 0100 ext. 7" << alice;
        QTest::newRow("stored extension, handle without") << "US"
                                                          << "+15550100200" << QStringList{"Desk"};
        QTest::newRow("same extension") << "US"
                                        << "+1 555 010 0200;ext=12" << QStringList{"Desk"};
        QTest::newRow("different extension") << "US"
                                             << "tel:+1-555-010-0200;ext=13" << QStringList{};
        // The stored 1-800-FLOWERS turns its letters into keypad digits, FLOWERS into 3569377,
        // which gives this number.
        QTest::newRow("vanity number") << "US"
                                       << "+18003569377" << QStringList{"Flowers"};
        // Berlin's number has no country code, so it only means +49 30 1234567 when the store's
        // region is DE.
        QTest::newRow("stored national number, foreign region") << "DE"
                                                                << "+49301234567" << QStringList{"Berlin"};
        QTest::newRow("stored national number, other region") << "US"
                                                              << "+49301234567" << QStringList{};
        QTest::newRow("no region known: national numbers compared") << "ZZ"
                                                                    << "+15550100100" << alice;
        QTest::newRow("stored number after punctuation") << "US"
                                                         << "+15550100300" << QStringList{"Hash"};
        QTest::newRow("stored number after an extension mark") << "US"
                                                               << "+15550100400" << QStringList{"Mark"};
        QTest::newRow("stored extension after a tilde") << "US"
                                                        << "+15550100600" << QStringList{"Tilde"};
        // libphonenumber takes the last group before a closing '#' for an extension.
        QTest::newRow("stored number with a closing pound sign")
            << "US"
            << "+1 555010 ext. 0500" << QStringList{"Pound"};
        // libphonenumber reads past a stray letter inside the digits.
        QTest::newRow("stored number with a letter inside") << "US"
                                                            << "+15550100700" << QStringList{"Stray"};
        // A short number stored with a country code matches when dialled without it.
        QTest::newRow("short number stored with its country code") << "US"
                                                                   << "911" << QStringList{"Emergency"};
        QTest::newRow("short code") << "US"
                                    << "12345" << QStringList{"Short"};
        // Text that is neither a number nor an address, an empty handle and an e-mail address all
        // match no number.
        QTest::newRow("neither number nor address") << "US"
                                                    << "hello" << QStringList{};
        QTest::newRow("empty") << "US"
                               << "" << QStringList{};
        QTest::newRow("e-mail address") << "US"
                                        << "alice@example.com" << QStringList{};
    }
    void phoneNumbersMatchAsNumbers() {
        QFETCH(QString, region);
        QFETCH(QString, handle);
        QFETCH(QStringList, expected);
        // Each row builds its own store, since the region is given to the constructor.
        const ContactStore store(m_book.path(), region);
        QCOMPARE(names(store.unifiedContacts(Predicate::matchingPhoneNumber(PhoneNumber(handle)), allKeys)),
                 expected);
    }

    // Whole addresses match regardless of case, but a prefix of an address or a phone number does
    // not.
    void emailAddressesMatchWithoutCase_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("as stored") << "Alice@Example.com" << QStringList{"Alice"};
        QTest::newRow("other case") << "ALICE@example.COM" << QStringList{"Alice"};
        QTest::newRow("only part of it") << "alice@example.co" << QStringList{};
        QTest::newRow("a card without numbers") << "nonumber@example.org" << QStringList{"NoNumber"};
        QTest::newRow("a phone number") << "+15550100100" << QStringList{};
    }
    void emailAddressesMatchWithoutCase() {
        QFETCH(QString, address);
        QFETCH(QStringList, expected);
        const ContactStore store(m_book.path(), "US");
        QCOMPARE(names(store.unifiedContacts(Predicate::matchingEmailAddress(address), allKeys)), expected);
    }

    // The batch call must answer each predicate exactly as a single call would, in the same order,
    // including the empty answer for an unknown address. An empty predicate list gives an empty
    // result.
    void severalPredicatesAnswerAsOneCallEach() {
        const ContactStore store(m_book.path(), "US");
        const QList<Predicate> predicates{Predicate::matchingPhoneNumber(PhoneNumber("+15550100200")),
                                          Predicate::matchingEmailAddress("nobody@example.com"),
                                          Predicate::matchingEmailAddress("ALICE@example.com"),
                                          Predicate::matchingPhoneNumber(PhoneNumber("+15550100100"))};
        const QList<QList<Contact>> answers = store.unifiedContacts(predicates, allKeys);
        QCOMPARE(answers.size(), predicates.size());
        for (qsizetype i = 0; i < predicates.size(); ++i)
            QCOMPARE(names(answers[i]), names(store.unifiedContacts(predicates[i], allKeys)));
        QCOMPARE(names(answers[3]), (QStringList{"Alice", "Alice's office"}));
        QVERIFY(store.unifiedContacts(QList<Predicate>{}, allKeys).isEmpty());
    }

    // Alice's card has an e-mail address, but since it was not asked for, that list stays empty
    // while the one phone number is filled.
    void onlyTheAskedKeysAreFilled() {
        const ContactStore store(m_book.path(), "US");
        const auto found = store.unifiedContacts(Predicate::matchingEmailAddress("alice@example.com"),
                                                 {ContactKey::givenName, ContactKey::phoneNumbers});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].givenName, QStringLiteral("Alice"));
        QCOMPARE(found[0].phoneNumbers.size(), 1);
        QVERIFY(found[0].emailAddresses.isEmpty());
    }

    // b.vcf is written first, so the expected order cannot come from creation time. It comes from
    // sorted paths, with subfolders searched and the extension matched without case, while
    // non-.vcf and hidden files are left out.
    void storeOrderIsPathThenPlaceInFile() {
        QTemporaryDir dir;
        writeFile(dir.filePath("b.vcf"), card("b1") + card("b2"));
        writeFile(dir.filePath("a.vcf"), card("a1") + card("a2"));
        QDir(dir.path()).mkpath("z-sub/deeper");
        writeFile(dir.filePath("z-sub/deeper/c.VCF"), card("c1"));
        writeFile(dir.filePath("notes.txt"), card("not a book"));
        writeFile(dir.filePath(".hidden.vcf"), card("an editor's copy"));
        const ContactStore store(dir.path(), "US");
        QCOMPARE(allNames(store), (QStringList{"a1", "a2", "b1", "b2", "c1"}));
    }

    void authorization_data() {
        QTest::addColumn<QString>("setup"); // missing, present, refused, file, broken
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("outcome"); // 1 granted, 0 refused, -1 error
        // A file in the folder's place and an I/O error both report denied, but requestAccess then
        // throws instead of answering false.
        QTest::newRow("folder missing") << "missing" << int(AuthorizationStatus::notDetermined) << 0;
        QTest::newRow("folder readable") << "present" << int(AuthorizationStatus::authorized) << 1;
        QTest::newRow("permission refused") << "refused" << int(AuthorizationStatus::denied) << 0;
        QTest::newRow("a file in its place") << "file" << int(AuthorizationStatus::denied) << -1;
        QTest::newRow("input/output error") << "broken" << int(AuthorizationStatus::denied) << -1;
    }
    void authorization() {
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        // The folder is a path inside the temporary directory, so the "missing" setup needs no
        // further step.
        const QString folder = dir.filePath("contacts");
        QHash<QString, int> answers;
        if (setup == "present" || setup == "refused" || setup == "broken")
            QDir().mkpath(folder);
        if (setup == "file")
            writeFile(folder, card("x"));
        if (setup == "refused")
            answers.insert(folder, EACCES);
        if (setup == "broken")
            answers.insert(folder, EIO);
        // Installs the scripted access while this test runs; with an empty table every answer
        // comes from the real file system.
        Dependencies::Override<FileAccessKey> access(std::make_shared<ScriptedFileAccess>(answers));

        QCOMPARE(int(ContactStore::authorizationStatus(folder)), status);
        const ContactStore store(folder, "US");
        // requestAccess either resolves to a bool or throws. Only the error rows may throw, and
        // their error must name the folder and carry code 2 of ContactsErrorDomain in its
        // description.
        try {
            const bool granted = TestSupport::await(store.requestAccess());
            QCOMPARE(granted ? 1 : 0, outcome);
        } catch (const Error& error) {
            QCOMPARE(outcome, -1);
            QCOMPARE(error.code(), Error::Code::dataAccessError);
            QVERIFY(error.localizedDescription().contains(folder));
            QVERIFY(error.description().startsWith("Error Domain=ContactsErrorDomain Code=2 "));
        }
        // Without authorization a look-up throws authorizationDenied rather than returning an
        // empty list.
        if (status != int(AuthorizationStatus::authorized)) {
            try {
                (void)store.unifiedContacts(Predicate::matchingEmailAddress("a@b.c"), allKeys);
                QFAIL("no error");
            } catch (const Error& error) {
                QCOMPARE(error.code(), Error::Code::authorizationDenied);
            }
        }
    }

    void changedFilesAreReadAgain_data() {
        QTest::addColumn<bool>("watching");
        QTest::newRow("watched") << true;
        QTest::newRow("listed every time") << false;
    }
    void changedFilesAreReadAgain() {
        QFETCH(bool, watching);
        // Runs once with change watching and once with the folder listed on every look-up, and
        // both must give the same results and read counts.
        detail::AddressBookCache::setChangeWatching(watching);
        QTemporaryDir dir;
        writeFile(dir.filePath("a.vcf"), card("One"));
        writeFile(dir.filePath("b.vcf"), card("Two"));
        // filesRead is cumulative across tests, so every check here counts from this value.
        const std::int64_t before = detail::AddressBookCache::filesRead();
        QCOMPARE(allNames(ContactStore(dir.path(), "US")), (QStringList{"One", "Two"}));
        QCOMPARE(detail::AddressBookCache::filesRead() - before, 2);

        // A store per look-up reads nothing again.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(allNames(ContactStore(dir.path(), "US")), (QStringList{"One", "Two"}));
        // Five further stores reuse the cached book, so the count stays at 2.
        QCOMPARE(detail::AddressBookCache::filesRead() - before, 2);

        // Same size, new content: only that file is read again.
        writeFile(dir.filePath("a.vcf"), card("Uno"));
        // "One" and "Uno" have the same length, so the file's size is unchanged, yet the change
        // must be noticed. Only a.vcf is parsed again, which brings the count to 3.
        QCOMPARE(allNames(ContactStore(dir.path(), "US")), (QStringList{"Uno", "Two"}));
        QCOMPARE(detail::AddressBookCache::filesRead() - before, 3);

        // Replaced by rename, added, removed.
        writeFile(dir.filePath(".b.tmp"), card("Dos"));
        // QFile::rename will not replace an existing file, so the fallback removes b.vcf first.
        QVERIFY(QFile::rename(dir.filePath(".b.tmp"), dir.filePath("b.vcf")) ||
                (QFile::remove(dir.filePath("b.vcf")) &&
                 QFile::rename(dir.filePath(".b.tmp"), dir.filePath("b.vcf"))));
        writeFile(dir.filePath("c.vcf"), card("Tres"));
        QCOMPARE(allNames(ContactStore(dir.path(), "US")), (QStringList{"Uno", "Dos", "Tres"}));
        QVERIFY(QFile::remove(dir.filePath("a.vcf")));
        QCOMPARE(allNames(ContactStore(dir.path(), "US")), (QStringList{"Dos", "Tres"}));

        // The folder itself replaced.
        QVERIFY(QDir(dir.path()).removeRecursively());
        QVERIFY(QDir().mkpath(dir.path()));
        writeFile(dir.filePath("d.vcf"), card("Cuatro"));
        QCOMPARE(allNames(ContactStore(dir.path(), "US")), QStringList{"Cuatro"});
        // Turns watching back on for the tests that follow.
        detail::AddressBookCache::setChangeWatching(true);
    }

    // A look-up asked to stop ends at the next file or card instead of reading the
    // book to its end, and the next look-up reads it whole.
    void aStoppedLookUpEndsBetweenFilesAndCards_data() {
        QTest::addColumn<QString>("stoppedIn");
        QTest::newRow("while a file is read") << "a.vcf";
        // An empty name asks for the stop when the store asks about any folder.
        QTest::newRow("while the folder is looked at") << "";
    }
    void aStoppedLookUpEndsBetweenFilesAndCards() {
        QFETCH(QString, stoppedIn);
        QTemporaryDir dir;
        writeFile(dir.filePath("a.vcf"), card("One") + card("Two"));
        writeFile(dir.filePath("b.vcf"), card("Three"));
        std::stop_source stop;
        // Asks to stop while the named file is about to be read (or the folder listed).
        class Stopping final : public FileAccess {
        public:
            Stopping(std::stop_source stop, QString at) : m_stop(std::move(stop)), m_at(std::move(at)) {}
            // The stop is requested before the real answer is returned, so the store sees it only
            // after this check of the file or folder.
            int readAccess(const QString& path, bool folder) const override {
                if (m_at.isEmpty() ? folder : path.endsWith(m_at))
                    m_stop.request_stop();
                return SystemFileAccess().readAccess(path, folder);
            }

        private:
            // Copies of a stop_source share one stop state, so a request made here reaches the
            // token the test passes. The member is mutable because readAccess is const.
            mutable std::stop_source m_stop;
            QString m_at;
        };
        const std::int64_t before = detail::AddressBookCache::filesRead();
        {
            Dependencies::Override<FileAccessKey> access(std::make_shared<Stopping>(stop, stoppedIn));
            const ContactStore store(dir.path(), "US");
            // The look-up must end by throwing Stopped, not by returning a partial answer.
            QVERIFY_THROWS_EXCEPTION(
                Stopped, (void)store.unifiedContacts({Predicate::matchingEmailAddress("one@example.com")},
                                                     allKeys, stop.get_token()));
        }
        // No file is counted, even when the stop came while a.vcf was being read.
        QCOMPARE(detail::AddressBookCache::filesRead() - before, 0);

        // Nothing half read is kept.
        QCOMPARE(allNames(ContactStore(dir.path(), "US")), (QStringList{"One", "Two", "Three"}));
        // A fresh store parses both files in full, for a count of 2 and all three cards.
        QCOMPARE(detail::AddressBookCache::filesRead() - before, 2);
        // A stop asked for before a look-up of a book already read still stops it.
        QVERIFY_THROWS_EXCEPTION(Stopped,
                                 (void)ContactStore(dir.path(), "US")
                                     .unifiedContacts({Predicate::matchingEmailAddress("x@example.com")},
                                                      allKeys, stop.get_token()));
    }

    // b.vcf and the locked folder are refused with EACCES, and c-huge.vcf is one byte over
    // maximumFileSize. Only Readable remains, and each of the three skips logs one line.
    void unreadableAndOversizedFilesAreSkippedAndLogged() {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.vcf"), card("Readable"));
        writeFile(dir.filePath("b.vcf"), card("Secret"));
        QDir(dir.path()).mkpath("locked");
        writeFile(dir.filePath("locked/c.vcf"), card("Hidden"));
        {
            // Sparse, so the test writes nothing to speak of.
            QFile huge(dir.filePath("c-huge.vcf"));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // The logged size 134217729 is maximumFileSize + 1, so the limit is 134,217,728 bytes.
            QVERIFY(huge.resize(detail::AddressBookCache::maximumFileSize + 1));
        }
        Dependencies::Override<FileAccessKey> access(std::make_shared<ScriptedFileAccess>(
            QHash<QString, int>{{dir.filePath("b.vcf"), EACCES}, {dir.filePath("locked"), EACCES}}));
        LogCapture log;
        // Hidden is missing as well, because its folder was refused and nothing below it is read.
        QCOMPARE(allNames(ContactStore(dir.path(), "US")), QStringList{"Readable"});
        const QStringList lines = log.texts("Contacts");
        QCOMPARE(lines.size(), 3);
        QVERIFY(
            lines.contains("Skipped the address-book file " + dir.filePath("b.vcf") + ": Permission denied"));
        QVERIFY(lines.contains("Skipped the address-book folder " + dir.filePath("locked") +
                               ": Permission denied"));
        QVERIFY(lines.filter("c-huge.vcf: it holds 134217729 bytes").size() == 1);
        QCOMPARE(log.entries("Contacts").first().level, LogLevel::Error);
    }

    void malformedFilesAreLoggedAndTheRestIsRead() {
        QTemporaryDir dir;
        // The fixture holds three readable cards, one card without END, and one value that cannot
        // be read.
        QVERIFY(QFile::copy(QStringLiteral(VCARD_DATA_DIR "/malformed.vcf"), dir.filePath("m.vcf")));
        LogCapture log;
        const ContactStore store(dir.path(), "US");
        QCOMPARE(allNames(store), (QStringList{"Broken", "Bad", "Lucy"}));
        // One summary line per file gives the counts. The redacted form replaces the path with
        // <private>.
        QCOMPARE(log.texts("Contacts"), QStringList{"Read 3 cards from " + dir.filePath("m.vcf") +
                                                    "; skipped 1 cards without END and 1 unreadable values"});
        QCOMPARE(log.entries("Contacts").first().redactedText,
                 QStringLiteral(
                     "Read 3 cards from <private>; skipped 1 cards without END and 1 unreadable values"));
    }

    void filesWithoutCardsAreLogged_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason"); // empty: nothing is logged
        // An empty file logs nothing, while a file with bytes but no card logs the reason. A
        // UTF-16 card with a byte-order mark is read, so it logs nothing either.
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("UTF-16 byte-order mark only") << QByteArray("\xFF\xFE") << "it holds no text";
        QTest::newRow("line ends only") << QByteArray("\r\r\n\r\r\n") << "it holds no text";
        QTest::newRow("text that is no card")
            << QByteArray("Name,Phone\nJane Doe,+1 555 010 0100\n") << "it holds no BEGIN:VCARD line";
        QTest::newRow("cards without END")
            << QByteArray("BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\n") << "none of its 2 cards has an END line";
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("a card in UTF-16")
            << QByteArray(utf16.encode(u"BEGIN:VCARD\nFN:A\nEND:VCARD\n")) << QString();
    }
    void filesWithoutCardsAreLogged() {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        writeFile(dir.filePath("book.vcf"), data);
        LogCapture log;
        (void)allNames(ContactStore(dir.path(), "US"));
        // An empty reason means no Contacts log line at all.
        if (reason.isEmpty()) {
            QCOMPARE(log.texts("Contacts"), QStringList());
            return;
        }
        QCOMPARE(log.texts("Contacts"),
                 QStringList{"Read no card from " + dir.filePath("book.vcf") + ": " + reason});
        QCOMPARE(log.entries("Contacts").first().redactedText, "Read no card from <private>: " + reason);
        QCOMPARE(log.entries("Contacts").first().level, LogLevel::Error);
    }

    void settingsChooseFolderAndRegion() {
        // Starts from a temporary home with no stored defaults and no environment override, so the
        // folder falls back to .local/share/contacts under that home.
        TestSupport::ScopedHome home;
        Defaults::removeAll();
        qunsetenv(Settings::folderEnvironmentVariable);
        QCOMPARE(Settings::configuredFolder(), home.filePath(".local/share/contacts"));
        // A default beginning with ~ is expanded against the home folder. The environment variable
        // then overrides it, and a default-constructed store takes the same folder.
        Defaults::set(Settings::addressBookFolder, QStringLiteral("~/Cards"));
        QCOMPARE(Settings::configuredFolder(), home.filePath("Cards"));
        qputenv(Settings::folderEnvironmentVariable, "/srv/cards");
        QCOMPARE(Settings::configuredFolder(), QStringLiteral("/srv/cards"));
        QCOMPARE(ContactStore().folder(), QStringLiteral("/srv/cards"));
        qunsetenv(Settings::folderEnvironmentVariable);

        // The region is trimmed and upper-cased, and a value that is no region falls back to a
        // two-letter code.
        Defaults::set(Settings::phoneNumberRegion, QStringLiteral(" de "));
        QCOMPARE(Settings::configuredRegion(), QStringLiteral("DE"));
        Defaults::set(Settings::phoneNumberRegion, QStringLiteral("not a region"));
        QCOMPARE(Settings::configuredRegion().size(), 2); // the locale's, or "ZZ"
        Defaults::removeAll();
    }

    // Pins the names and numbers of the statuses, so changing either one fails here.
    void statusTexts() {
        QCOMPARE(statusText(AuthorizationStatus::notDetermined), QStringLiteral("notDetermined"));
        QCOMPARE(statusText(AuthorizationStatus::authorized), QStringLiteral("authorized"));
        QCOMPARE(int(AuthorizationStatus::denied), 2);
        QCOMPARE(int(AuthorizationStatus::restricted), 1);
    }
};

// The moc include after this line supplies the meta-object code for the Q_OBJECT class defined in
// this .cpp.
VELK_TEST_MAIN(ContactStoreTest)
#include "tst_contactstore.moc"
