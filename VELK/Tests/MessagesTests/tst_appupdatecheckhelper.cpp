/*
 * Checks that AppUpdateCheckHelper adds no properties or methods to QObject, and that QML can
 * declare it from the VELK.Messages module without a single warning.
 */
#include "appupdatecheckhelper.h"
#include "testsupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)
Q_IMPORT_QML_PLUGIN(VELK_MessagesPlugin)

class AppUpdateCheckHelperTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An observable object with nothing of its own, which a view of the list tab can declare.
    void isAnObservableObjectViewsCanDeclare() {
        // The meta-object adds nothing, so the helper exposes only what QObject already has.
        QCOMPARE(AppUpdateCheckHelper::staticMetaObject.superClass(), &QObject::staticMetaObject);
        QCOMPARE(AppUpdateCheckHelper::staticMetaObject.propertyCount(),
                 QObject::staticMetaObject.propertyCount());
        QCOMPARE(AppUpdateCheckHelper::staticMetaObject.methodCount(),
                 QObject::staticMetaObject.methodCount());

        // The pattern matches any message, so any warning, including one from the QML engine,
        // fails the test.
        QTest::failOnWarning(QRegularExpression(".?"));
        QQmlEngine engine;
        // ":/" is the resource root where the statically imported module is looked up.
        engine.addImportPath(QStringLiteral(":/"));
        QQmlComponent component(&engine);
        component.setData("import VELK.Messages\nAppUpdateCheckHelper {}\n", QUrl());
        // create() returns null when the component fails; errorString then says why. The
        // unique_ptr deletes the created object at the end.
        std::unique_ptr<QObject> helper(component.create());
        QVERIFY2(helper, qPrintable(component.errorString()));
        QVERIFY(qobject_cast<AppUpdateCheckHelper*>(helper.get()));
    }
};

VELK_GUI_TEST_MAIN(AppUpdateCheckHelperTest)
#include "tst_appupdatecheckhelper.moc"
