#pragma once

#include <QMainWindow>

class QAction;
class QLabel;

// The main window of the program.
class TMainFrm final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    // Opens the diary named on the command line, else the default diary.
    void FormCreate(const QString &commandLinePath = {});

    // Open: bring the window up (the hot key, message 8041 and the tray reach it).
    void dxBarButtonOpenDiaryClick();
    // Exit: end the program.
    void dxBarButtonCloseClick();
    void dxBarButtonOptionsClick();
    void dxBarButtonTipOfTheDayClick();
    void dxBarButtonPasswordProtectionClick();

    QAction *dxBarButtonOpenDiary;
    QAction *dxBarButtonClose;
    QAction *dxBarButtonOptions;
    QAction *dxBarButtonTipOfTheDay;
    QAction *dxBarButtonPasswordProtection;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void centerOverMainWindow(QWidget *dialog) const;
    void showOpenDiary();

    QLabel *m_requestedDiary;
};

extern TMainFrm *MainFrm;
