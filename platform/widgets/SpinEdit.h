#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace widgets {

// A spin box whose text may be empty: an empty box holds no value, and
// stays empty until something is typed, stepped or set with setNumber()
// (setValue() leaves it empty). A dialog that shows several things at once
// uses it for a value on which they differ.
class SpinEdit final : public QSpinBox
{
    Q_OBJECT

public:
    explicit SpinEdit(QWidget *parent = nullptr);

    [[nodiscard]] bool isBlank() const { return m_blank; }
    void setBlank();
    // Shows the value, also when the box held it before it was emptied.
    void setNumber(int value);

Q_SIGNALS:
    // The text changed, by typing or from code, emptied included.
    void changed();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
    void stepBy(int steps) override;

private:
    bool m_blank = false;
};

// The same for decimal values.
class FloatSpinEdit final : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit FloatSpinEdit(QWidget *parent = nullptr);

    [[nodiscard]] bool isBlank() const { return m_blank; }
    void setBlank();
    void setNumber(double value);

Q_SIGNALS:
    void changed();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
    void stepBy(int steps) override;

private:
    bool m_blank = false;
};

} // namespace widgets
