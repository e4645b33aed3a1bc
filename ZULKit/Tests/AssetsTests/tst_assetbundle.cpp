#include "assetbundle.h"
#include "testsupport.h"

class AssetBundleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesAreTriedInOrder() {
        const QStringList places = AssetBundle::candidatePaths();
        QCOMPARE(places.size(), 3);
        const QString applicationFolder = QCoreApplication::applicationDirPath();
        QVERIFY(
            places[0].endsWith("/share/" + QCoreApplication::applicationName() + "/ZULKit_Assets.bundle"));
        QCOMPARE(places[1], QStringLiteral(":/ZULKit_Assets.bundle"));
        QCOMPARE(places[2], applicationFolder + "/ZULKit_Assets.bundle");
    }

    void firstPlaceThatOpensWins() {
        QTemporaryDir first;
        QTemporaryDir second;
        const QString missing = first.filePath(QStringLiteral("missing/ZULKit_Assets.bundle"));
        const QString notAFolder = first.filePath(QStringLiteral("file.bundle"));
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QCOMPARE(AssetBundle::locate({missing, notAFolder, second.path(), first.path()}),
                 std::optional<QString>(second.path()));
        QCOMPARE(AssetBundle::locate({missing, notAFolder}), std::nullopt);
    }

    // The copy compiled into the kit serves when nothing is installed beside the
    // application, and holds all three pictures.
    void bundledImages_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("logo") << "logo";
        QTest::newRow("appicon") << "appicon";
        QTest::newRow("fda-banner") << "fda-banner";
    }
    void bundledImages() {
        QFETCH(QString, name);
        QCOMPARE(AssetBundle::path(), QStringLiteral(":/ZULKit_Assets.bundle"));
        QVERIFY(!AssetBundle::image(name).isNull());
        QCOMPARE(AssetBundle::imageURL(name), QUrl("qrc:/ZULKit_Assets.bundle/" + name + ".png"));
    }
};

VELK_TEST_MAIN(AssetBundleTest)
#include "tst_assetbundle.moc"
