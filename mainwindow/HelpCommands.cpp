/*
 * Answers three Help menu commands by opening their windows, each given the main window as
 * argument.
 */
#include "mainwindow/MainForm.h"

#include "shell/AboutForm.h"
#include "shell/NewsletterForm.h"
#include "shell/TipOfTheDayForm.h"

void TMainFrm::dxBarButtonTipOfTheDayClick()
{
    ShowTipOfTheDay(this);
}

void TMainFrm::dxBarButtonAboutClick()
{
    ShowAboutDialog(this);
}

void TMainFrm::dxBarButtonUpdatesClick()
{
    ShowNewsletterDialog(this);
}
