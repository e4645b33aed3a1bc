/*
 * Writes a settings file of wrongly typed values (or, with CORRUPT_SETTINGS_FILE, raw bytes with
 * no line structure) to the store's path, then checks two things. Every kit key must read back as
 * its default. Values set afterwards must be returned and must reach that same file. Qt Test runs
 * these slots in the order they are declared. So the file exists before the store is first asked
 * for its file name, and the write test overwrites keys only after the default test has read them.
 */
#include "defaultsclient.h"
#include "defaultsstore.h"
#include "settingkeys.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

// A settings file left behind by something else (another version, a crash while
// writing, a hand edit) must neither stop the application nor leak into its values.
class SettingsFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Before anything opens the store, which reads the file once.
    void initTestCase() {
        // The store's file has to be exactly this path; the comparison at the end of this slot
        // proves it.
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/VELK");
        QVERIFY(QDir().mkpath(folder));
        m_path = folder + QStringLiteral("/VELK.conf");
        QFile file(m_path);
        // WriteOnly truncates, so a file left from an earlier run is replaced whole rather than
        // appended to.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContents());
        file.close();
        // Without this match, the default checks could pass against some other, empty file and
        // prove nothing about the corrupt one.
        QCOMPARE(DefaultsStore::standard().fileName(), m_path);
    }

    // Under the typed variant each key here holds a wrong value on disk, for example
    // currentAppOpenCount=1.5, which must read as 0 rather than 1. zulBaseURL has no literal
    // default here, so it is compared with the key's own defaultValue().
    void everyKitKeyReadsAsItsDefault() {
        const auto defaults = Dependencies::get<DefaultsKey>();
        QCOMPARE(defaults->get(SettingKeys::uid()), QString());
        QCOMPARE(defaults->get(SettingKeys::userOnboarded()), false);
        QCOMPARE(defaults->get(SettingKeys::lastAppsCheckDate()), Date::distantPast());
        QCOMPARE(defaults->get(SettingKeys::zulBaseURL()), SettingKeys::zulBaseURL().defaultValue());
        QCOMPARE(defaults->get(SettingKeys::lastContactCount()), -1);
        QCOMPARE(defaults->get(SettingKeys::currentAppOpenCount()), 0);
        QCOMPARE(defaults->get(SettingKeys::devModeEnabled()), false);
        QCOMPARE(defaults->get(SettingKeys::configuredAppsBundleIDs()), QStringList());
        QCOMPARE(defaults->get(SettingKeys::lastShownBuildNumber()), -1);
        QCOMPARE(defaults->get(SettingKeys::macAppAsked()), false);
        QCOMPARE(defaults->get(SettingKeys::contactsAuthorizationStatus()), 0);
    }

    // Set after the default checks, so the file's 1.5 under currentAppOpenCount is replaced by 3.
    void newValuesAreKeptAndWritten() {
        const auto defaults = Dependencies::get<DefaultsKey>();
        defaults->set(3, SettingKeys::currentAppOpenCount());
        defaults->set(QStringList{"com.example.app"}, SettingKeys::configuredAppsBundleIDs());
        QCOMPARE(defaults->get(SettingKeys::currentAppOpenCount()), 3);
        QCOMPARE(defaults->get(SettingKeys::configuredAppsBundleIDs()), QStringList{"com.example.app"});

        // Writes may still be pending; rereading through a separate QSettings in INI format shows
        // the 3 reached disk, not just the store's memory.
        QVERIFY(DefaultsStore::standard().waitForWrites());
        QSettings reread(m_path, QSettings::IniFormat);
        QCOMPARE(reread.value("currentAppOpenCount").toLongLong(), 3);
    }

private:
    static QByteArray fileContents() {
#ifdef CORRUPT_SETTINGS_FILE
        // Not a settings file at all: bytes of every value, no line structure.
        QByteArray junk;
        // 4096 bytes from a fixed formula, so every run writes the same junk.
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 7919 + 13) % 256));
        return junk;
#else
        // A value of the wrong type under each kit key.
        return QByteArrayLiteral("[General]\n"
                                 "uid=@Point(1 2)\n"
                                 "userOnboarded=maybe\n"
                                 "lastAppsCheckDate=yesterday\n"
                                 "zulBaseURL=http://exa mple.com/\n"
                                 "lastContactCount=many\n"
                                 "currentAppOpenCount=1.5\n"
                                 "devModeEnabled=2\n"
                                 "configuredAppsBundleIDs=@Rect(1 2 3 4)\n"
                                 "lastShownBuildNumber=99999999999999999999999\n"
                                 "macAppAsked=@Size(1 1)\n"
                                 "contactsAuthorizationStatus=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1eZZZ\n");
#endif
    }

    // Filled in initTestCase and reused by the write test to reread the file.
    QString m_path;
};

VELK_TEST_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"
