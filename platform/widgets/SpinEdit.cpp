/*
 * Two spin boxes, whole and decimal, that can stand empty while the base class goes on holding a
 * number. The text of the line edit decides m_blank through trackText(), and m_blank decides what
 * textFromValue() shows, so the flag has to change before the text or value does. The decimal box
 * works exactly as the whole one.
 */
#include "platform/widgets/SpinEdit.h"

#include <QLineEdit>

namespace widgets {

namespace {

// An empty text, typed or set, empties the box; every change is reported.
template<class Box> void trackText(Box *box, QLineEdit *edit, bool &blank)
{
    // The lambda refers to a member of the box itself; with the box as context, the connection
    // ends with it.
    QObject::connect(edit, &QLineEdit::textChanged, box, [box, &blank](const QString &text) {
        blank = text.isEmpty();
        Q_EMIT box->changed();
    });
}

} // namespace

SpinEdit::SpinEdit(QWidget *parent)
    : QSpinBox(parent)
{
    trackText(this, lineEdit(), m_blank);
}

void SpinEdit::setBlank()
{
    m_blank = true;
    lineEdit()->clear();
}

void SpinEdit::setNumber(int value)
{
    // The flag goes first, or textFromValue() would still give an empty text. value() is read back
    // because setValue() clamps: in a box of 0 to 99, 150 shows 99.
    m_blank = false;
    setValue(value);
    lineEdit()->setText(textFromValue(this->value()));
}

QValidator::State SpinEdit::validate(QString &input, int &pos) const
{
    return input.isEmpty() ? QValidator::Acceptable : QSpinBox::validate(input, pos);
}

int SpinEdit::valueFromText(const QString &text) const
{
    // Emptying keeps the number held: a box at 7 still has value() 7.
    return text.isEmpty() ? value() : QSpinBox::valueFromText(text);
}

QString SpinEdit::textFromValue(int value) const
{
    return m_blank ? QString() : QSpinBox::textFromValue(value);
}

void SpinEdit::stepBy(int steps)
{
    // The first step only brings the number back: an emptied 7 shows 7, the next step up 8.
    if (m_blank) {
        setNumber(value());
        return;
    }
    QSpinBox::stepBy(steps);
}

FloatSpinEdit::FloatSpinEdit(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    trackText(this, lineEdit(), m_blank);
}

void FloatSpinEdit::setBlank()
{
    m_blank = true;
    lineEdit()->clear();
}

void FloatSpinEdit::setNumber(double value)
{
    m_blank = false;
    setValue(value);
    lineEdit()->setText(textFromValue(this->value()));
}

QValidator::State FloatSpinEdit::validate(QString &input, int &pos) const
{
    return input.isEmpty() ? QValidator::Acceptable : QDoubleSpinBox::validate(input, pos);
}

double FloatSpinEdit::valueFromText(const QString &text) const
{
    // An empty text keeps the decimal held, which stepBy() later shows again.
    return text.isEmpty() ? value() : QDoubleSpinBox::valueFromText(text);
}

QString FloatSpinEdit::textFromValue(double value) const
{
    return m_blank ? QString() : QDoubleSpinBox::textFromValue(value);
}

void FloatSpinEdit::stepBy(int steps)
{
    if (m_blank) {
        setNumber(value());
        return;
    }
    QDoubleSpinBox::stepBy(steps);
}

} // namespace widgets
