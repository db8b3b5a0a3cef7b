#pragma once

#include "platform/vcl/Color.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace widgets {
class PaintBox;
}

// One short hint about the program a time, paged with Previous and Next.
// A window of its own on the desktop (its own taskbar entry, no owner),
// modeless; it releases itself when closed. Closing stores the next tip and
// whether the window opens at start-up.
class TTipOfTheDayFrm final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TipCount = 11;

    TTipOfTheDayFrm();
    ~TTipOfTheDayFrm() override;

    void ApplyFormColor();
    // Fills the tips (the product name spliced in) and the captions, and
    // shows the tip of the current index again.
    void ApplyLanguage();

    void FormCreate();
    void FormShow();
    void FormClose();
    void BtnPrevClick();
    void BtnNextClick();
    // OK: closes the window.
    void cxButton1Click();
    // "More info...": the help topic of the tip on screen.
    void Label1Click();
    void Label1MouseEnter();
    void Label1MouseLeave();
    // Moving or pressing over the link shows the hand.
    void Label1MouseMove();
    void Label1MouseDown();
    // F1 opens the topic of the tip on screen, Esc and Enter close; true when taken.
    bool FormKeyDown(int key);
    void PaintBox1Paint(widgets::PaintBox *sender, QPainter &painter);

    // The help topic of a tip's "More info..." link.
    [[nodiscard]] static int TipHelpTopic(int index);
    // The tip index a stored TipNumber gives: the stored one when it names
    // one of the tips, else 0.
    [[nodiscard]] static int TipIndexFromSetting(int storedNumber);
    // The index after and before one, wrapping round.
    [[nodiscard]] static int NextTipIndex(int index);
    [[nodiscard]] static int PreviousTipIndex(int index);
    // The colour of column x of the line under the heading, w columns wide,
    // between the shape colour and the window colour.
    [[nodiscard]] static vcl::TColor GradientLineColor(vcl::TColor shapeColor, vcl::TColor windowColor, int x, int w);

    // The tip on screen, 0 to 10.
    int TipNumber = 0;
    QStringList Tips;
    // Help goes through here (ShowHelp unless a test says otherwise).
    std::function<void(int topic)> ShowHelpTopic;

    QLabel *pictureImage;
    QLabel *headingLabel;
    widgets::PaintBox *gradientLinePaintBox;
    QPlainTextEdit *tipMemo;
    QToolButton *BtnPrev;
    QToolButton *BtnNext;
    QLabel *moreInfoLabel;
    QWidget *buttonsBevel;
    QCheckBox *showAtStartupCheckBox;
    QPushButton *okButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showTip();
    void placeCentredTexts();

    bool m_shown = false;
    bool m_closed = false;
};

extern TTipOfTheDayFrm *TipOfTheDayFrm;

// The Tip of the day command: creates the window when it is closed, centres
// it over `over` (on the screen while that is hidden) and shows it without
// waiting; an open window comes to the front.
void ShowTipOfTheDay(QWidget *over);
