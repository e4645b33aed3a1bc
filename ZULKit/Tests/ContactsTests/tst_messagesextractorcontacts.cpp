/*
 * Checks how contact names are looked up for message handles: three vCard files written into a
 * temporary folder, one with LF line ends, one with CR CR LF, and one in UTF-16BE with a byte
 * order mark. The folder's path goes in an environment variable and the phone region is set to US
 * before any test runs. A data-driven test maps each handle to the name returned and the console
 * lines printed. The remaining tests swap in a file access that scripts the answer for the folder,
 * to trace the denied, failed-request and failed-fetch paths.
 */
#include "console.h"
#include "contactsfileaccess.h"
#include "contactssettings.h"
#include "messagesextractorcontacts.h"
#include "testsupport.h"

#include <QFile>
#include <QStringEncoder>

#include <cerrno>

using namespace MessagesExtractorContacts;

namespace {

// Folder checks get a fixed answer, while file checks go to the real system check, so card files
// still read once the folder is allowed.
class ScriptedFileAccess final : public Contacts::FileAccess {
public:
    explicit ScriptedFileAccess(int folderAnswer) : m_folderAnswer(folderAnswer) {}
    int readAccess(const QString& path, bool folder) const override {
        return folder ? m_folderAnswer : Contacts::SystemFileAccess().readAccess(path, folder);
    }

private:
    // An errno code or 0, returned for every folder query; 0 lets the lookup go on to listing the
    // folder.
    int m_folderAnswer;
};

} // namespace

class MessagesExtractorContactsTest : public QObject {
    Q_OBJECT
private:
    // Lives for the whole test case and holds all three card files; its path is what later tests
    // restore in the environment variable.
    QTemporaryDir m_book;

private Q_SLOTS:
    void initTestCase() {
        QFile file(m_book.filePath("book.vcf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Alice's given name has spaces and a tab around it, and the expected "Alice Appleseed"
        // shows the parts are trimmed. The third card has an empty N and only an e-mail, so its
        // lookup returns the handle.
        file.write("BEGIN:VCARD\nN:Appleseed;  Alice\t;;;\nTEL:+1 (555) "
                   "010-0100\nEMAIL:alice@example.com\nEND:VCARD\n"
                   "BEGIN:VCARD\nN:Lee;;;;\nTEL:12345\nEND:VCARD\n"
                   "BEGIN:VCARD\nN:;;;;\nEMAIL:nobody@example.com\nEND:VCARD\n");
        file.close();
        // Written as a phone shares cards: CR CR LF line ends, a company known only by FN.
        QFile phone(m_book.filePath("shared-from-phone.vcf"));
        QVERIFY(phone.open(QIODevice::WriteOnly));
        phone.write(
            "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:;;;;\r\r\nFN:Corner Bakery\r\r\n"
            "TEL;type=WORK;type=VOICE:(555) 010-0402\r\r\nX-ABShowAs:COMPANY\r\r\nEND:VCARD\r\r\n"
            "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Oyelaran\r\r\nEMAIL;type=INTERNET:tunde@example.ng\r\r\n"
            "END:VCARD\r\r\n");
        phone.close();
        QFile organizer(m_book.filePath("organizer-export.vcf"));
        QVERIFY(organizer.open(QIODevice::WriteOnly));
        // The "card in UTF-16" row expects "Anneliese Weiß", so the ß must survive this encoding.
        QStringEncoder utf16(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        organizer.write(utf16.encode(u"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Weiß;Anneliese\r\n"
                                     u"TEL;CELL:+49 151 2345 6789\r\nEND:VCARD\r\n"));
        organizer.close();
        // Region US is what lets the bare "5550100100" match Alice's "+1 (555) 010-0100" in the
        // rows below.
        qputenv(Contacts::Settings::folderEnvironmentVariable, m_book.path().toLocal8Bit());
        Defaults::set(Contacts::Settings::phoneNumberRegion, QStringLiteral("US"));
    }

    void namesForHandles_data() {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("printed");
        // `printed` is the exact list of console lines expected; an empty list means a match
        // prints nothing.
        QTest::newRow("international number") << "+15550100100"
                                              << "Alice Appleseed" << QStringList{};
        QTest::newRow("only digits: by phone number") << "5550100100"
                                                      << "Alice Appleseed" << QStringList{};
        // A handle starting with + is looked up as a phone number even with a letter in it, so it
        // finds nothing and comes back unchanged.
        QTest::newRow("plus and letters: still by phone number")
            << "+1555010010a"
            << "+1555010010a" << QStringList{"No contact found for identifier: +1555010010a"};
        QTest::newRow("e-mail address, other case") << "Alice@Example.COM"
                                                    << "Alice Appleseed" << QStringList{};
        QTest::newRow("only a family name") << "12345"
                                            << "Lee" << QStringList{};
        QTest::newRow("no name at all") << "nobody@example.com"
                                        << "nobody@example.com" << QStringList{};
        QTest::newRow("company known only by FN, CR CR LF line ends") << "+15550100402"
                                                                      << "Corner Bakery" << QStringList{};
        QTest::newRow("one-part N, CR CR LF line ends") << "tunde@example.ng"
                                                        << "Oyelaran" << QStringList{};
        QTest::newRow("card in UTF-16") << "+4915123456789"
                                        << "Anneliese Weiß" << QStringList{};
        QTest::newRow("no match") << "bob@example.com"
                                  << "bob@example.com"
                                  << QStringList{"No contact found for identifier: bob@example.com"};
        // An empty handle also goes the phone-number way, fails, and prints the identifier as
        // empty.
        QTest::newRow("empty handle: by phone number")
            << ""
            << "" << QStringList{"No contact found for identifier: "};
    }
    void namesForHandles() {
        QFETCH(QString, handle);
        QFETCH(QString, name);
        QFETCH(QStringList, printed);
        // Created before the call so it collects every line the lookup prints.
        ConsoleCapture console;
        QCOMPARE(TestSupport::await(contactName(handle)), name);
        QCOMPARE(console.lines(), printed);
    }

    void refusedAccessGivesTheHandle() {
        // EACCES on the folder makes the lookup give back the handle itself and print a single
        // denied line.
        Dependencies::Override<Contacts::FileAccessKey> denied(std::make_shared<ScriptedFileAccess>(EACCES));
        ConsoleCapture console;
        QCOMPARE(TestSupport::await(contactName("+15550100100")), QStringLiteral("+15550100100"));
        QCOMPARE(console.lines(), QStringList{"Access to contacts denied."});
    }

    void failedRequestPrintsItsError() {
        Dependencies::Override<Contacts::FileAccessKey> broken(std::make_shared<ScriptedFileAccess>(EIO));
        ConsoleCapture console;
        // EIO makes the request fail, and the message carries the folder path and the system's
        // text for the error.
        QVERIFY(!TestSupport::await(requestContactAccess()));
        QCOMPARE(console.lines(),
                 QStringList{
                     "Error requesting contact access: Error Domain=ContactsErrorDomain Code=2 \"The address "
                     "book folder “" +
                     m_book.path() + "” could not be read: Input/output error.\""});
        // Cleared so the counts below see only lines from the lookup.
        console.clear();
        QCOMPARE(TestSupport::await(contactName("alice@example.com")), QStringLiteral("alice@example.com"));
        // The lookup prints two lines; only the last, the denied line, is checked.
        QCOMPARE(console.lines().size(), 2);
        QCOMPARE(console.lines().last(), QStringLiteral("Access to contacts denied."));
    }

    void failedFetchPrintsItsError() {
        // Access is granted but the folder cannot be listed: a file stands in its place.
        QTemporaryDir dir;
        QFile file(dir.filePath("not-a-folder"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Access is scripted as granted, so the failure comes when listing the folder, reported as
        // "Not a directory".
        qputenv(Contacts::Settings::folderEnvironmentVariable, file.fileName().toLocal8Bit());
        Dependencies::Override<Contacts::FileAccessKey> granted(std::make_shared<ScriptedFileAccess>(0));
        ConsoleCapture console;
        QCOMPARE(TestSupport::await(contactName("alice@example.com")), QStringLiteral("alice@example.com"));
        // Restored before the QCOMPARE, because a failing compare returns at once and would leave
        // later tests pointing at the file.
        qputenv(Contacts::Settings::folderEnvironmentVariable, m_book.path().toLocal8Bit());
        QCOMPARE(console.lines(), QStringList{"Error fetching contact: The address book folder “" +
                                              file.fileName() + "” could not be read: Not a directory."});
    }
};

VELK_TEST_MAIN(MessagesExtractorContactsTest)
#include "tst_messagesextractorcontacts.moc"
