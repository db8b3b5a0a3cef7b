#pragma once

// The main window of the editor benchmarks, on a new diary or on one made
// before: the options form, the database module and the editing actions as
// the program makes them, the window 1200 × 900 and shown.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "records/DiaryView.h"
#include "settings/OptionsForm.h"

#include <QApplication>
#include <QTextStream>

namespace bench {

class MainWindowOnDiary
{
public:
    // Creates the diary at the path (unless `create` is false: it is there)
    // and opens the window on it; ok() says whether both went well (the
    // reason has gone to `out`).
    MainWindowOnDiary(const QString &path, QTextStream &out, bool create = true)
    {
        options = new TOptionsFrm;
        options->FormCreate();
        settings::Options().saveConfirmation = false;
        InstallDatabaseUi();
        if (create) {
            TDatabasesDM creator;
            creator.DataModuleCreate();
            TDiaryView view;
            creator.Host = &view;
            if (!creator.CreateDatabase(QString(), QString(), path, false)) {
                out << "the diary could not be created\n";
                return;
            }
        }
        dm = new TDatabasesDM;
        dm->DataModuleCreate();
        window = new TMainFrm;
        window->FormCreate(path);
        new TRichTextActionsDM;
        window->resize(1200, 900);
        window->show();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        if (!dm->connection.diary.isConnected())
            out << "the diary did not open\n";
    }
    ~MainWindowOnDiary()
    {
        delete window;
        delete dm;
        delete options;
    }
    MainWindowOnDiary(const MainWindowOnDiary &) = delete;
    MainWindowOnDiary &operator=(const MainWindowOnDiary &) = delete;

    [[nodiscard]] bool ok() const { return dm && dm->connection.diary.isConnected(); }

    TOptionsFrm *options = nullptr;
    TDatabasesDM *dm = nullptr;
    TMainFrm *window = nullptr;
};

} // namespace bench
