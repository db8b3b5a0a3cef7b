/*
 * Checks that the date at the start of a new entry's title follows the date box and that a title
 * without such a date is left alone. titlePrefix() tries ReplaceTitleDatePrefix() on plain
 * strings, while dialogFollowsTheDateBox() goes through the dialog's two fields.
 */
#include "mainwindow/NewEntryForm.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

// The New dialog keeps the date at the start of the title in step with the date box.
class TestNewEntryForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titlePrefix_data()
    {
        // Formats in the locale of the run, so the rows do not depend on one date format. Days 14
        // and 15 give texts of equal length, as the first rows need.
        const auto d = [](int y, int m, int day) { return QLocale().toString(QDate(y, m, day), QLocale::ShortFormat); };
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date of the same length replaces the prefix")
            << d(2026, 3, 14) + QStringLiteral(" Trip") << d(2026, 3, 15) << d(2026, 3, 15) + QStringLiteral(" Trip");
        QTest::newRow("only the date and the blank")
            << d(2026, 3, 14) + QStringLiteral(" ") << d(2026, 3, 15) << d(2026, 3, 15) + QStringLiteral(" ");
        QTest::newRow("a title not starting with a date stays")
            << QStringLiteral("Holiday notes and more") << d(2026, 3, 15) << QStringLiteral("Holiday notes and more");
        QTest::newRow("an empty title stays empty") << QString() << d(2026, 3, 15) << QString();
        QTest::newRow("an empty date text changes nothing")
            << QStringLiteral("abc") << QString() << QStringLiteral("abc");
    }
    void titlePrefix()
    {
        QFETCH(QString, title);
        QFETCH(QString, dateText);
        QFETCH(QString, expected);
        QCOMPARE(ReplaceTitleDatePrefix(title, dateText), expected);
    }

    void dialogFollowsTheDateBox()
    {
        TNewEntryFrm dialog;
        // Set before show(), because the title is expected to hold the box's date as soon as the
        // dialog appears.
        dialog.dateEdit->setDate(QDate(2026, 3, 14));
        dialog.show();
        QCOMPARE(dialog.titleTextEdit->text(), dialog.dateEdit->text() + QLatin1Char(' '));
        dialog.titleTextEdit->setText(dialog.titleTextEdit->text() + QStringLiteral("Trip"));
        dialog.dateEdit->setDate(QDate(2026, 3, 15));
        QCOMPARE(dialog.titleTextEdit->text(), dialog.dateEdit->text() + QStringLiteral(" Trip"));
        // From here the title does not start with a date, so the next date change must not touch
        // it.
        dialog.titleTextEdit->setText(QStringLiteral("My own title"));
        dialog.dateEdit->setDate(QDate(2026, 3, 16));
        QCOMPARE(dialog.titleTextEdit->text(), QStringLiteral("My own title"));
        dialog.reject();
    }
};

QTEST_MAIN(TestNewEntryForm)
#include "tst_newentryform.moc"
