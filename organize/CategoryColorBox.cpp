/*
 * Draws a combo box with a colour item in place of its text and turns each request for its list
 * into a signal.
 */
#include "organize/CategoryColorBox.h"

#include "shell/Drawing.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

TCategoryColorBox::TCategoryColorBox(QWidget *parent)
    : QComboBox(parent)
{
    addItem(QString());
}

void TCategoryColorBox::showPopup()
{
    // The box's own list never opens: the dialog's colour menu does instead.
    Q_EMIT dropDownRequested();
}

void TCategoryColorBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The style gives the field's place, so the item keeps clear of the arrow, inset two pixels on
    // each side.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawCategoryColorItem(painter, field.adjusted(2, 2, -2, -2), Tag);
}
