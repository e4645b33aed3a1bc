#include "appsettingkeys.h"
#include "configurationkeys.h"
#include "defaultsstore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

// A user who updates from a version that kept everything in VELK.conf: what they
// configured moves to configuration.conf when the settings are first opened, so the
// update loses nothing and a later reset removes none of it.
class SettingsMigrationTest : public QObject {
    Q_OBJECT

    QString m_folder;

    QString standardFile() const { return m_folder + QStringLiteral("/VELK.conf"); }
    QString configurationFile() const { return m_folder + QStringLiteral("/configuration.conf"); }

private Q_SLOTS:
    // Before anything opens the settings, which read the files once.
    void initTestCase() {
        m_folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/VELK");
        QVERIFY(QDir().mkpath(m_folder));
        QSettings old(standardFile(), QSettings::IniFormat);
        for (const auto& entry : ConfigurationKeys::all())
            old.setValue(entry.name, entry.text);
        old.setValue("sortOption", "Alphabetical");
        old.setValue("uid", "A1B2");
        // Written again by hand after an earlier move: stale, the configuration wins.
        old.setValue("chatCompletionsBaseURL", "http://stale.invalid/v1");
        old.sync();
        QSettings configuration(configurationFile(), QSettings::IniFormat);
        configuration.setValue("chatCompletionsBaseURL", "http://127.0.0.1:8089/v1");
        configuration.sync();
    }

    void theUpdateKeepsWhatWasConfigured() {
        QCOMPARE(DefaultsStore::configuration().fileName(), configurationFile());
        for (const auto& entry : ConfigurationKeys::all())
            QCOMPARE(entry.read(), entry.text);

        QVERIFY(DefaultsStore::standard().waitForWrites());
        QVERIFY(DefaultsStore::configuration().waitForWrites());
        QSettings old(standardFile(), QSettings::IniFormat);
        QCOMPARE(old.allKeys(), (QStringList{"sortOption", "uid"}));
        QSettings configuration(configurationFile(), QSettings::IniFormat);
        for (const auto& entry : ConfigurationKeys::all())
            QCOMPARE(configuration.value(entry.name).toString(), entry.text);
    }

    // Every configuration setting is kept in the new file, and each one an earlier
    // version may have left in VELK.conf is moved from there.
    void everyConfigurationSettingHasItsOwnFile() {
        for (const auto& entry : ConfigurationKeys::all()) {
            QVERIFY2(DefaultsStore::configurationNamesOnceStandard().contains(entry.name),
                     qPrintable(entry.name));
            DefaultsStore::configuration().remove(entry.name);
            entry.set();
            QVERIFY2(DefaultsStore::configuration().contains(entry.name), qPrintable(entry.name));
            QVERIFY2(!DefaultsStore::standard().contains(entry.name), qPrintable(entry.name));
        }
    }

    // What "Reset UserDefaults" removes: the standard domain.
    void aResetAfterTheUpdateKeepsThem() {
        Defaults::removeAll(Defaults::Domain::standard);
        QCOMPARE(DefaultsStore::standard().keys(), QStringList());
        QCOMPARE(Defaults::get(SettingKeys::sortOption()), SettingKeys::sortOption().defaultValue());
        for (const auto& entry : ConfigurationKeys::all())
            QCOMPARE(entry.read(), entry.text);
    }
};

VELK_TEST_MAIN(SettingsMigrationTest)

#include "tst_settingsmigration.moc"
