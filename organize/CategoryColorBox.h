#pragma once

#include <QComboBox>

// The colour box of the Category dialog: it shows the chosen colour (kept in
// Tag) and, instead of a list, asks for the dialog's colour menu.
class TCategoryColorBox final : public QComboBox
{
    Q_OBJECT

public:
    explicit TCategoryColorBox(QWidget *parent = nullptr);
    qint32 Tag = 0;
    void showPopup() override;

Q_SIGNALS:
    void dropDownRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
};
