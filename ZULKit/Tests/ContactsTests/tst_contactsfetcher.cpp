#include "contactsfetcher.h"
#include "contactsfileaccess.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <cerrno>

namespace {

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(data);
}

QByteArray pngBase64() {
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data().toBase64();
}

class DenyingFileAccess final : public Contacts::FileAccess {
public:
    explicit DenyingFileAccess(int error) : m_error(error) {}
    int readAccess(const QString&, bool) const override { return m_error; }

private:
    int m_error;
};

} // namespace

class ContactsFetcherTest : public QObject {
    Q_OBJECT
private:
    TestSupport::ScopedHome m_home;

private Q_SLOTS:
    void initTestCase() {
        const QString folder = m_home.makePath(".local/share/contacts");
        writeFile(folder + "/book.vcf",
                  "BEGIN:VCARD\nVERSION:3.0\nN:Appleseed;Alice;;;\nTEL:+1 555 010 0100\nTEL:+1 555 010 0101\n"
                  "TEL:+1 555 010 0102\nPHOTO;ENCODING=b;TYPE=PNG:" +
                      pngBase64() +
                      "\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nN:Nonumber;Nina;;;\nEMAIL:nina@example.com\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nN:\tLee ;;;;\nTEL:555-0103\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nTEL:555-0104\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nN:Picture;Broken;;;\nTEL:555-0105\n"
                      "PHOTO;ENCODING=b:bm90IGFuIGltYWdl\nEND:VCARD\n");
        // As phones share cards: CR CR LF line ends; a company has only FN, a person a one-part N.
        writeFile(folder + "/shared-from-phone.vcf",
                  "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:;;;;\r\r\nFN:Corner Bakery\r\r\nTEL:555-0106\r\r\n"
                  "END:VCARD\r\r\n"
                  "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Oyelaran\r\r\nTEL:555-0107\r\r\n"
                  "END:VCARD\r\r\n");
    }

    void listsContactsWithANumber() {
        ContactsFetcher fetcher;
        const QList<Contact> contacts = TestSupport::await(fetcher.fetchContacts());
        QCOMPARE(contacts.size(), 6);
        // The first of three numbers; the card without numbers is left out.
        QCOMPARE(contacts[0].name, QStringLiteral("Alice Appleseed"));
        QCOMPARE(contacts[0].phoneNumber, QStringLiteral("+1 555 010 0100"));
        QVERIFY(contacts[0].image.has_value());
        QCOMPARE(contacts[0].image->size(), QSize(5, 3));
        // Only a family name: no leading blank; no name at all: still listed.
        QCOMPARE(contacts[1].name, QStringLiteral("Lee"));
        QCOMPARE(contacts[2].name, QString());
        QCOMPARE(contacts[2].phoneNumber, QStringLiteral("555-0104"));
        // Photo data that is no picture leaves the picture absent.
        QCOMPARE(contacts[3].name, QStringLiteral("Broken Picture"));
        QVERIFY(!contacts[3].image.has_value());
        // No line end's CR stays in a name.
        QCOMPARE(contacts[4].name, QStringLiteral("Corner Bakery"));
        QCOMPARE(contacts[4].phoneNumber, QStringLiteral("555-0106"));
        QCOMPARE(contacts[5].name, QStringLiteral("Oyelaran"));
    }

    void everyFetchMakesNewIdentifiers() {
        ContactsFetcher fetcher;
        const QList<Contact> first = TestSupport::await(fetcher.fetchContacts());
        const QList<Contact> second = TestSupport::await(fetcher.fetchContacts());
        QCOMPARE(first.size(), second.size());
        QSet<QUuid> ids;
        for (const Contact& contact : first + second)
            ids.insert(contact.id);
        QCOMPARE(ids.size(), first.size() * 2);
    }

    void withoutAccessTheFetchFails() {
        Dependencies::Override<Contacts::FileAccessKey> denied(std::make_shared<DenyingFileAccess>(EACCES));
        ContactsFetcher fetcher;
        QVERIFY(!TestSupport::await(fetcher.requestAccess()));
        try {
            (void)TestSupport::await(fetcher.fetchContacts());
            QFAIL("no error");
        } catch (const Contacts::Error& error) {
            QCOMPARE(error.code(), Contacts::Error::Code::authorizationDenied);
        }
    }

    void requestAccessPassesTheErrorOn() {
        ContactsFetcher fetcher;
        QVERIFY(TestSupport::await(fetcher.requestAccess()));
        Dependencies::Override<Contacts::FileAccessKey> broken(std::make_shared<DenyingFileAccess>(EIO));
        QVERIFY_THROWS_EXCEPTION(Contacts::Error, TestSupport::await(fetcher.requestAccess()));
    }

    void registryKeyMakesAFetcher() {
        Dependencies::reset<ContactsFetcher>();
        const auto fetcher = Dependencies::get<ContactsFetcher>();
        QVERIFY(fetcher);
        QCOMPARE(Dependencies::get<ContactsFetcher>(), fetcher);
        QCOMPARE(fetcher->contactStore().folder(), m_home.filePath(".local/share/contacts"));
    }
};

VELK_TEST_MAIN(ContactsFetcherTest)
#include "tst_contactsfetcher.moc"
