/*
 * Drives the category dialogs, the two category commands and the custom colours against a small
 * diary, and compares what the widgets show with the categories held in memory and the rows in the
 * tables. init() builds a fresh environment for each test and cleanup() releases it, so no test
 * depends on another. Where a dialog runs its own event loop, the test queues its actions with a
 * zero timer first; they run inside that loop and end it by closing the dialog. Other dialogs are
 * only shown, and their handlers called directly.
 */
#include "../../records/tests/RecordsTestEnv.h"

#include "organize/CategoriesForm.h"
#include "organize/CategoryCommands.h"
#include "organize/CategoryForm.h"
#include "organize/FilterByCategoryForm.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/TreeLoading.h"
#include "settings/DialogSettings.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "shell/DialogForms.h"
#include "shell/PopupMenuControlsForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Gives the texts from top to bottom, so a comparison checks the order as well.
QStringList captions(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->text());
    return result;
}

// The result follows the list's order, not the order in which the boxes were checked; expected
// values have to be written that way.
QStringList checked(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked)
            result.append(list->item(row)->text());
    return result;
}

// Acts on the Category dialog once it runs.
void whenCategoryShown(std::function<void(TCategoryFrm &)> act)
{
    // The timer cannot fire before an event loop runs, so this has to be called ahead of the
    // handler that opens the dialog. The function is copied into the timer's lambda because this
    // call has returned long before it runs.
    QTimer::singleShot(0, qApp, [act] {
        QVERIFY(CategoryFrm);
        act(*CategoryFrm);
    });
}

} // namespace

// Categories 101 red, 102 green, 103 blue, in that order.
class TestCategories : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Drops an answer that an earlier test queued and did not use up.
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        // Colours are stored as blue, green, red from the high byte down, so 0x0000FF is red and
        // 0xFF0000 is blue.
        addCategory(101, "red", 0x0000FF, 1);
        addCategory(102, "green", 0x00FF00, 2);
        addCategory(103, "blue", 0xFF0000, 3);
        // The rows were inserted by plain SQL; the dialogs work on the loaded categories, which
        // know nothing of them before this call.
        m->dm.LoadCategories();
        m->add({10, 0, 0, QStringLiteral("f")});
        // The marker "c102;" with its line break puts entry 11 into green. Entry 12 has no marker,
        // and the filter tests rely on that difference.
        m->add({11, 10, 1, QStringLiteral("open"), {}, false, {}, QStringLiteral("c102;\r\n")});
        m->add({12, 10, 1, QStringLiteral("plain")});
        m->reload(QStringLiteral("11"));
        // Makes entry 11 the current one and sets its categories by hand to what its marker says.
        m->view.CurrentEntryID = QStringLiteral("11");
        m->view.EntryCategories = {QStringLiteral("102")};
    }
    // The panels go before the environment. Only colourMenu() makes them; elsewhere the first
    // reset has nothing to release.
    void cleanup()
    {
        m_panels.reset();
        m.reset();
    }

    // The proposal is the first palette colour that no category has. With the first three taken it
    // is the fourth, 0x90FAFC; a colour outside the palette takes up no place, so 0x123456 beside
    // the first colour leaves the second one; with the whole palette in use it starts over at the
    // first.
    void proposedColor_data()
    {
        QTest::addColumn<QList<int>>("colors");
        QTest::addColumn<int>("proposed");
        QTest::newRow("none") << QList<int>{} << 0xA2A1E7;
        QTest::newRow("first three") << QList<int>{0xA2A1E7, 0x89BAF9, 0x8FDDF7} << 0x90FAFC;
        QTest::newRow("outside the palette") << QList<int>{0x123456, 0xA2A1E7} << 0x89BAF9;
        QList<int> all;
        for (vcl::TColor c : CategoryColors)
            all.append(c);
        QTest::newRow("all 25") << all << 0xA2A1E7;
    }
    void proposedColor()
    {
        QFETCH(QList<int>, colors);
        QFETCH(int, proposed);
        // Clears the three categories of init(), whose colours would otherwise be counted too. The
        // new ones take IDs from 200 and sort numbers from 1.
        m->exec(QStringLiteral("delete from CATEGORIES"));
        for (int i = 0; i < colors.size(); ++i)
            addCategory(200 + i, "c", colors.at(i), i + 1);
        m->dm.LoadCategories();
        TCategoriesFrm dialog;
        dialog.show();
        QCOMPARE(dialog.ProposedColor(), proposed);
        if (colors.isEmpty()) {
            // Nothing to edit or delete, and the handlers do nothing.
            QVERIFY(!dialog.editButton->isEnabled() && !dialog.deleteButton->isEnabled());
            // Called directly, since the disabled buttons would not pass a click on: the handlers
            // themselves have to cope with a list that has no current item.
            dialog.editCategory();
            dialog.deleteCategory();
            QCOMPARE(dialog.categoriesListView->count(), 0);
        }
    }

    // The opener's IDs show checked; a stale one is not handed back.
    void presetAndOk()
    {
        TCategoriesFrm dialog;
        // 99 belongs to no category and the order is not the list's. OK hands back 101 and 103:
        // the IDs are collected from the checked rows, from top to bottom.
        dialog.CheckedCategoryIDs = {QStringLiteral("103"), QStringLiteral("99"), QStringLiteral("101")};
        dialog.show();
        // The flag is raised while the dialog is open and lowered again once OK closed it.
        QVERIFY(vcl::MessageShowing);
        QCOMPARE(captions(dialog.categoriesListView), (QStringList{"red", "green", "blue"}));
        QCOMPARE(checked(dialog.categoriesListView), (QStringList{"red", "blue"}));
        QCOMPARE(dialog.categoriesListView->currentRow(), 0);
        // The first row is current, so there is nothing above it to change places with.
        QVERIFY(!dialog.moveUpButton->isEnabled());
        QVERIFY(dialog.moveDownButton->isEnabled());
        dialog.acceptCategories();
        QCOMPARE(dialog.result(), mrOk);
        QVERIFY(!vcl::MessageShowing);
        QCOMPARE(dialog.CheckedCategoryIDs, (QStringList{"101", "103"}));
    }

    // A new category comes last and selected; the check marks stay. The
    // Category dialog keeps OK off for an empty name, not for spaces.
    void addKeepsChecks()
    {
        TCategoriesFrm dialog;
        dialog.CheckedCategoryIDs = {QStringLiteral("102")};
        dialog.show();
        // This check exists only in the widget, beside the preset one on green. Adding a category
        // must not lose it.
        dialog.categoriesListView->item(0)->setCheckState(Qt::Checked);
        whenCategoryShown([](TCategoryFrm &d) {
            // ID 0 marks a category that has no row yet. The colours of init() are not in the
            // palette, so its first colour is the one proposed.
            QCOMPARE(d.CategoryID, 0);
            QCOMPARE(d.colorComboBox->Tag, 0xA2A1E7);
            QVERIFY(!d.okButton->isEnabled());
            d.nameEdit->setText(QStringLiteral("  "));
            QVERIFY(d.okButton->isEnabled());
            d.okButton->click();
        });
        dialog.addCategory();
        QVERIFY(!CategoryFrm);
        QCOMPARE(captions(dialog.categoriesListView), (QStringList{"red", "green", "blue", "  "}));
        QCOMPARE(checked(dialog.categoriesListView), (QStringList{"red", "green"}));
        QCOMPARE(dialog.categoriesListView->currentRow(), 3);
        // The highest sort number was 3, so the new row gets 4 and stays last after a reload.
        QCOMPARE(m->scalar(QStringLiteral("select R_NO from CATEGORIES where NAME = '  '")).toInt(), 4);
        QCOMPARE(m->scalar(QStringLiteral("select COLOR from CATEGORIES where NAME = '  '")).toInt(), 0xA2A1E7);
    }

    // Editing a category another user deleted creates it again, last.
    void editDeletedElsewhere()
    {
        TCategoriesFrm dialog;
        dialog.show();
        // Removes the row without the dialog's knowledge: it still lists red, and the Category
        // dialog opens with ID 101 and the old name.
        m->exec(QStringLiteral("delete from CATEGORIES where ID = 101"));
        whenCategoryShown([](TCategoryFrm &d) {
            QCOMPARE(d.CategoryID, 101);
            QCOMPARE(d.nameEdit->text(), QStringLiteral("red"));
            d.nameEdit->setText(QStringLiteral("crimson"));
            d.okButton->click();
        });
        dialog.editCategory();
        QCOMPARE(m->dm.categories.records.last().Name, QStringLiteral("crimson"));
        // The row made in place of the lost one does not take over number 1; it goes behind blue's
        // 3.
        QCOMPARE(m->scalar(QStringLiteral("select R_NO from CATEGORIES where NAME = 'crimson'")).toInt(), 4);
        QCOMPARE(dialog.categoriesListView->currentItem()->text(), QStringLiteral("crimson"));
    }

    // Deleting asks nothing, stays done after Cancel and prunes the filter,
    // which rebuilds the tree.
    void deleteAtOnce()
    {
        // With green alone in the filter, entry 12 is not in the tree. It comes back below because
        // the deletion empties the filter.
        m->dm.categories.filter = {QStringLiteral("102")};
        m->reload(QStringLiteral("11"));
        QVERIFY(!FindTreeNodeById(QStringLiteral("12")));
        TCategoriesFrm dialog;
        dialog.show();
        dialog.categoriesListView->setCurrentRow(1);
        // The count is compared after the key press to show that no question came up.
        const int before = vcl::MessageBox::shownCount();
        QTest::keyClick(dialog.categoriesListView, Qt::Key_Delete);
        QCOMPARE(vcl::MessageBox::shownCount(), before);
        // Cancel comes after the deletion and does not bring the category back, neither in the
        // list nor in the table.
        dialog.cancelButton->click();
        QCOMPARE(captions(dialog.categoriesListView), (QStringList{"red", "blue"}));
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from CATEGORIES where ID = 102")).toInt(), 0);
        QVERIFY(!m->dm.categories.ids.contains(QStringLiteral("102")));
        QVERIFY(m->dm.categories.filter.isEmpty());
        QVERIFY(FindTreeNodeById(QStringLiteral("12")));
        // The entries keep their markers.
        QCOMPARE(m->scalar(QStringLiteral("select CATEGORY from DIARY where ID = 11")).toString(),
                 QStringLiteral("c102;\r\n"));
    }

    // A move exchanges the sort numbers of two neighbours: red goes from 1 to 2 and green from 2
    // to 1. The handlers are called directly, so the calls on the first and last row test their
    // own limits and not the disabled buttons.
    void moves()
    {
        TCategoriesFrm dialog;
        dialog.show();
        dialog.categoriesListView->item(0)->setCheckState(Qt::Checked);
        dialog.moveCategoryUp(); // first item: nothing
        dialog.categoriesListView->setCurrentRow(2);
        dialog.moveCategoryDown(); // last item: nothing
        QCOMPARE(captions(dialog.categoriesListView), (QStringList{"red", "green", "blue"}));
        dialog.categoriesListView->setCurrentRow(0);
        dialog.moveCategoryDown();
        QCOMPARE(captions(dialog.categoriesListView), (QStringList{"green", "red", "blue"}));
        // The check mark and the selection travel with the moved item, not with the row it left.
        QCOMPARE(checked(dialog.categoriesListView), QStringList{"red"});
        QCOMPARE(dialog.categoriesListView->currentRow(), 1);
        QVERIFY(dialog.moveUpButton->isEnabled() && dialog.moveDownButton->isEnabled());
        QCOMPARE(m->scalar(QStringLiteral("select R_NO from CATEGORIES where ID = 101")).toInt(), 2);
        QCOMPARE(m->scalar(QStringLiteral("select R_NO from CATEGORIES where ID = 102")).toInt(), 1);
        QCOMPARE(m->dm.categories.ids, (QStringList{"102", "101", "103"}));
    }

    // Moving changes the categories' order for everyone: it needs the right
    // to change categories besides the right to change data.
    void movesNeedBothRights_data()
    {
        QTest::addColumn<bool>("categoriesRight");
        QTest::addColumn<bool>("dataRight");
        QTest::newRow("both") << true << true;
        QTest::newRow("data only") << false << true;
        QTest::newRow("categories only") << true << false;
    }
    void movesNeedBothRights()
    {
        QFETCH(bool, categoriesRight);
        QFETCH(bool, dataRight);
        m->dm.rights.CanChangeCategories = categoriesRight;
        m->dm.rights.CanChangeData = dataRight;
        TCategoriesFrm dialog;
        dialog.show();
        // In the middle row the position allows both directions, so only the rights can switch the
        // buttons off. The click handler is run by hand to set them.
        dialog.categoriesListView->setCurrentRow(1);
        dialog.cxListView1Click();
        const bool allowed = categoriesRight && dataRight;
        QCOMPARE(dialog.moveUpButton->isEnabled(), allowed);
        QCOMPARE(dialog.moveDownButton->isEnabled(), allowed);
        // Called even when the button is disabled: the handler has to refuse by itself when a
        // right is missing.
        dialog.moveCategoryUp();
        const QStringList order = allowed ? QStringList{"102", "101", "103"} : QStringList{"101", "102", "103"};
        QCOMPARE(m->dm.categories.ids, order);
        // The order is read from the table as well, for a refused move must not have been written
        // either.
        QCOMPARE(m->column(QStringLiteral("select ID from CATEGORIES order by R_NO")),
                 allowed ? (QList<int>{102, 101, 103}) : (QList<int>{101, 102, 103}));
    }

    // Only a change made while the dialog is shown is saved.
    void commonOrderBox()
    {
        // Opens the group anew at each call, so each read goes to the store.
        auto group = [] { return settings::SettingsGroup(SettingsInRegistry(), QStringLiteral("Options")); };
        // Both the option in memory and the stored value start as false. Building the dialog must
        // leave them so; the change after show() must reach both at once, without OK.
        m->env.options->CommonCategoriesOrder = false;
        SaveCommonCategoriesOrder(SettingsInRegistry());
        TCategoriesFrm dialog;
        QVERIFY(!dialog.commonOrderCheckBox->isChecked());
        QVERIFY(!group().readBool(QStringLiteral("CommonCategoriesOrder"), false));
        dialog.show();
        dialog.commonOrderCheckBox->setChecked(true);
        QVERIFY(m->env.options->CommonCategoriesOrder);
        QVERIFY(group().readBool(QStringLiteral("CommonCategoriesOrder"), false));
    }

    // The colour menu follows the bar style; a picked cell closes it.
    void colourMenu()
    {
        // Held by a member, so cleanup() releases the panels even when a check ends the test
        // early. They have to exist before the colour menu opens.
        m_panels = std::make_unique<TPopupMenuControlsFrm>();
        TCategoryFrm dialog;
        dialog.SetChosenColor(vcl::clNone);
        dialog.show();
        QCOMPARE(dialog.dxRibbonPopupMenuCategories->actions().size(), 2);
        QCOMPARE(dialog.dxBarPopupMenuCategories->actions().size(), 3);
        dialog.colorComboBox->showPopup();
        QVERIFY(dialog.dxBarPopupMenuCategories->isVisible());
        QVERIFY(dialog.dxBarButtonColorNone->isChecked());
        QCOMPARE(m_panels->ChosenCategoryColor(), vcl::clNone);
        // Calling the function stands for a click on a colour cell. It takes the colour over into
        // the box and closes the menu.
        m_panels->PickCategoryColor(CategoryColors[7]);
        QCOMPARE(dialog.colorComboBox->Tag, CategoryColors[7]);
        QVERIFY(!dialog.dxBarPopupMenuCategories->isVisible());
        // The function is empty after the pick, so the panels hold no call into a dialog that is
        // about to go.
        QVERIFY(!m_panels->PickCategoryColor);
    }

    // Walks through a refused OK, Clear and an accepted OK in one run of the dialog, then looks at
    // the filter, the command's state and the tree.
    void filterDialog()
    {
        auto *dialog = new TFilterByCategoryFrm;
        // Queued before exec(), in whose loop it runs. The last click on OK ends that loop.
        QTimer::singleShot(0, qApp, [dialog] {
            QCOMPARE(captions(dialog->categoriesListView), (QStringList{"No Category", "red", "green", "blue"}));
            // The answer must be waiting before the click, since OK with nothing checked brings up
            // a warning.
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            dialog->okButton->click();
            QCOMPARE(vcl::MessageBox::lastText(),
                     QStringLiteral("You need to select at least one category to apply filter."));
            QVERIFY(dialog->isVisible());
            // "No Category" takes row 0, so row 2 is green here and row 3 is blue.
            dialog->categoriesListView->item(2)->setCheckState(Qt::Checked);
            dialog->clearButton->click();
            QVERIFY(checked(dialog->categoriesListView).isEmpty());
            dialog->categoriesListView->item(0)->setCheckState(Qt::Checked);
            dialog->categoriesListView->item(3)->setCheckState(Qt::Checked);
            dialog->okButton->click();
        });
        QCOMPARE(dialog->exec(), mrOk);
        // Runs the pending deletion of the dialog, which the test does not delete itself; the
        // global pointer is looked at only after that.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!FilterByCategoryFrm);
        // "No Category" enters the filter as "0". It lets entry 12 through, while entry 11, in
        // green only, drops out.
        QCOMPARE(m->dm.categories.filter, (QStringList{"0", "103"}));
        QVERIFY(m->view.Command(QStringLiteral("dxBarButtonFilterByCategory"))->isChecked());
        QVERIFY(FindTreeNodeById(QStringLiteral("12")));
        QVERIFY(!FindTreeNodeById(QStringLiteral("11")));

        // The toggle switches an active filter off.
        FilterByCategoryCommand();
        QVERIFY(m->dm.categories.filter.isEmpty());
        QVERIFY(!m->view.Command(QStringLiteral("dxBarButtonFilterByCategory"))->isChecked());
        QVERIFY(FindTreeNodeById(QStringLiteral("11")));
    }

    // The command finds its entries again after the dialog rebuilt the tree.
    void categoriesCommandAcrossATreeRebuild()
    {
        // Entry 11 is in green, so this filter shows it and it can be selected for the command.
        m->dm.categories.filter = {QStringLiteral("102"), QStringLiteral("101")};
        m->reload(QStringLiteral("11"));
        m->view.dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("11")));
        QTimer::singleShot(0, qApp, [] {
            // CategoriesFrm is set by the command's own dialog, which is open by the time the
            // timer fires.
            TCategoriesFrm &d = *CategoriesFrm;
            QCOMPARE(checked(d.categoriesListView), QStringList{"green"});
            d.categoriesListView->setCurrentRow(2);
            d.deleteCategory(); // blue is not in the filter: nothing rebuilt
            d.categoriesListView->setCurrentRow(1);
            d.deleteCategory(); // green is: the filter is pruned, the tree rebuilt
            d.categoriesListView->item(0)->setCheckState(Qt::Checked);
            // Deleting green leaves 101 alone in the filter, which the entry's old marker c102
            // does not match. OK then gives it red, and the command still has to write the new
            // marker to entry 11.
            d.okButton->click();
        });
        CategoriesCommand();
        QVERIFY(!CategoriesFrm);
        QCOMPARE(m->dm.categories.filter, QStringList{"101"});
        QCOMPARE(m->scalar(QStringLiteral("select CATEGORY from DIARY where ID = 11")).toString(),
                 QStringLiteral("c101;\r\n"));
        QCOMPARE(m->view.EntryCategories, QStringList{"101"});
        QVERIFY(FindTreeNodeById(QStringLiteral("11")));
    }

    // The Category dialog's "More colours" opens the colour dialog with the
    // custom colours of the store; one added there reaches the form and the
    // store, and a line the dialog does not know by name is kept.
    void customColoursRoundTrip()
    {
        // Asked once, so that saving and reading use the same store.
        const bool useRegistry = OptionsFrm->SettingsInRegistry();
        // The letter gives the place in the colour dialog, B being number 1 and D number 3. The
        // digits are in blue, green, red order: 0000FF is offered as QColor(255, 0, 0).
        SaveCustomColors(useRegistry, {QStringLiteral("ColorB=0000FF"), QStringLiteral("Extra=1")});
        OptionsFrm->CustomColors = LoadCustomColors(useRegistry);
        QColor offered;
        // Captures the colour by reference, which holds because the timer fires inside the click
        // handler below, while the variable still lives.
        QTimer::singleShot(0, qApp, [&offered] {
            auto *colors = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            QVERIFY(colors);
            offered = QColorDialog::customColor(1);
            QColorDialog::setCustomColor(3, QColor(0, 255, 0));
            colors->setCurrentColor(QColor(0, 0, 255));
            colors->accept();
        });
        TCategoryFrm dialog;
        dialog.dxBarButtonMoreColorsClick();
        QCOMPARE(offered, QColor(255, 0, 0));
        QCOMPARE(dialog.colorComboBox->Tag, vcl::TColor(0xFF0000));
        const QStringList held = OptionsFrm->CustomColors;
        // The list has one line for each custom colour of the dialog and then the unknown line,
        // which keeps its text and moves to the end.
        QCOMPARE(held.size(), QColorDialog::customCount() + 1);
        QCOMPARE(held.at(1), QStringLiteral("ColorB=0000FF"));
        QCOMPARE(held.at(3), QStringLiteral("ColorD=00FF00"));
        QCOMPARE(held.last(), QStringLiteral("Extra=1"));
        QCOMPARE(LoadCustomColors(useRegistry), held);
    }

private:
    // Writes the row only; a test has to call LoadCategories() before its dialogs can see it. The
    // name goes into the statement as it stands, so it must not contain a quote.
    void addCategory(int id, const char *name, int color, int rNo)
    {
        m->exec(QStringLiteral("INSERT INTO CATEGORIES (ID, NAME, COLOR, R_NO) VALUES (%1, '%2', %3, %4)")
                    .arg(id)
                    .arg(QLatin1String(name))
                    .arg(color)
                    .arg(rNo));
    }

    // Made anew by init(), so a pointer taken from it is good for one test only.
    std::unique_ptr<RecordsTestEnv> m;
    std::unique_ptr<TPopupMenuControlsFrm> m_panels;
};

// The class with its Q_OBJECT is declared in a source file, so the generated code is included
// below it.
QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
