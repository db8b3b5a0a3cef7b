#pragma once

#include <QColor>
#include <QStringList>

class QWidget;

// The program's one colour dialog. Every command that lets the user choose a
// further colour goes through ChooseColor: the custom colours that the
// options form holds for the run are handed to the dialog before it opens,
// and the dialog's custom colours go back to the form and the store once it
// has closed (also when it was cancelled, since the dialog keeps an added
// custom colour either way).
[[nodiscard]] QColor ChooseColor(const QColor &initial, QWidget *parent);

// The custom colours of the dialog as the options form keeps them: one
// "ColorA=BBGGRR" line per slot, the letter naming the slot and the value the
// colour in hexadecimal, blue first. Lines of other names are the dialog's
// business too and stay as they are.
void SetDialogCustomColors(const QStringList &lines);
[[nodiscard]] QStringList DialogCustomColors(const QStringList &previous);
