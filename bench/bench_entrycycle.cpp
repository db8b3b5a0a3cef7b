// Times the main window's road on a large diary: start-up to a shown window,
// then selecting an entry (its load into the editor) and saving a changed
// entry, each as the median of 100.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "records/OpenEntry.h"
#include "settings/OptionsForm.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

double medianMs(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer startUp;
    startUp.start();
    vcl::TApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_entrycycle <diary file made by bench_diary>\n";
        return 2;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    auto *options = new TOptionsFrm;
    options->FormCreate();
    settings::Options().saveConfirmation = false;
    InstallDatabaseUi();
    auto *dm = new TDatabasesDM;
    dm->DataModuleCreate();
    auto *window = new TMainFrm;
    window->FormCreate(path);
    new TRichTextActionsDM;
    window->show();
    QCoreApplication::processEvents();
    const qint64 shown = startUp.nsecsElapsed();
    if (!dm->connection.diary.isConnected()) {
        out << "the diary did not open\n";
        return 1;
    }

    QList<QString> ids;
    {
        fb::Statement query(dm->connection.readTransaction,
                            QStringLiteral("Select first 100 ID from Diary where Type = 1 order by ID desc"));
        query.open();
        while (query.next())
            ids.append(QString::number(query.value(0).toInt()));
    }
    QList<qint64> loads;
    QList<qint64> saves;
    for (const QString &id : std::as_const(ids)) {
        QElapsedTimer timer;
        timer.start();
        LoadEntry(id, {});
        loads.append(timer.nsecsElapsed());
        window->entryEditor->moveCursor(QTextCursor::End);
        window->entryEditor->insertText(QStringLiteral(" More words."));
        window->entryEditorChanged();
        timer.restart();
        if (!SaveCurrentEntry(QString(), false, true))
            return 1;
        saves.append(timer.nsecsElapsed());
    }
    out << "start-up to a shown main window: " << shown / 1e9 << " s\n";
    out << "select an entry (load into the editor), median of " << loads.size() << ": " << medianMs(loads) << " ms\n";
    out << "save a changed entry, median of " << saves.size() << ": " << medianMs(saves) << " ms\n";
    out.flush();
    delete window;
    delete dm;
    delete options;
    return 0;
}
