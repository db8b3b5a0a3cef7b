/*
 * Checks the stored splash screen choice and how far the splash form can shrink. Each data row can
 * put a Splash value in the registry, in diary.ini or in both, then compares what
 * ReadSplashSetting returns; the form test only builds, shrinks and shows the window. A new
 * TestProfile surrounds each row, and the values have to be in place before ReadSplashSetting is
 * called.
 */
#include "platform/registry/Registry.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SettingsGroup.h"
#include "shell/SplashScreenForm.h"
#include "shell/Startup.h"
#include "tests/support/TestProfile.h"

#include <QFile>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Root); }

    // Without the reset, the next init would build its new profile before the old one is
    // destroyed.
    void cleanup() { m_dir.reset(); }

    void splashSetting_data()
    {
        QTest::addColumn<QVariant>("registryValue");
        QTest::addColumn<bool>("writeIni");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing stored") << QVariant() << false << QByteArray() << true;
        QTest::newRow("registry off") << QVariant(0) << false << QByteArray() << false;
        QTest::newRow("registry on") << QVariant(7) << false << QByteArray() << true;
        // Integer 0 switches the splash off, but the text "0" leaves it on, so the type of the
        // value matters.
        QTest::newRow("registry text value") << QVariant(QStringLiteral("0")) << false << QByteArray() << true;
        QTest::newRow("ini off") << QVariant() << true << QByteArray("[Options]\nSplash=0\n") << false;
        QTest::newRow("ini not a number") << QVariant() << true << QByteArray("[OPTIONS]\nsplash=no\n") << true;
        // The registry's 0 alone gives false, so true here shows that an ini file, even an empty
        // one, keeps the registry value from counting.
        QTest::newRow("empty ini beats registry") << QVariant(0) << true << QByteArray() << true;
        QTest::newRow("ini beats registry") << QVariant(0) << true << QByteArray("[Options]\nSplash=1\n") << true;
    }

    void splashSetting()
    {
        QFETCH(QVariant, registryValue);
        QFETCH(bool, writeIni);
        QFETCH(QByteArray, ini);
        QFETCH(bool, expected);
        if (registryValue.isValid()) {
            reg::Registry registry;
            QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\Options"), true));
            if (registryValue.typeId() == QMetaType::QString)
                registry.writeString(QStringLiteral("Splash"), registryValue.toString());
            else
                registry.writeInteger(QStringLiteral("Splash"), registryValue.toInt());
        }
        if (writeIni) {
            // The file closes at the end of this block, which flushes it before the setting is
            // read.
            QFile file(vcl::ProgramPath(QStringLiteral("diary.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        QCOMPARE(ReadSplashSetting(), expected);
    }

    void splashCanShrinkToNothing()
    {
        TSplashScreenFrm splash;
        QCOMPARE(splash.size(), QSize(TSplashScreenFrm::DesignWidth, TSplashScreenFrm::DesignHeight));
        splash.resize(0, 0);
        splash.show();
        QCOMPARE(splash.size(), QSize(0, 0));
        QVERIFY(splash.isVisible());
    }

private:
    std::unique_ptr<TestProfile> m_dir;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
