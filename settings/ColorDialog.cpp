/*
 * Carries custom colours between the slots of Qt's colour dialog and the text lines of the options
 * form. ChooseColor fills the slots from the form, runs the dialog, then rebuilds the lines and
 * saves them; without a form it only runs the dialog. Lines that name no slot are ignored on the
 * way in and appended unchanged on the way out.
 */
#include "settings/ColorDialog.h"

#include "platform/vcl/Color.h"
#include "settings/DialogSettings.h"
#include "settings/OptionsForm.h"

#include <QColorDialog>

namespace {

// The slot that a line's name stands for, or -1 for a name of no slot.
int slotOf(const QString &name)
{
    if (name.size() != 6 || !name.startsWith(QLatin1String("Color"), Qt::CaseInsensitive))
        return -1;
    // The letter counts from A in either case, so ColorC is slot 2.
    const int slot = name.at(5).toUpper().unicode() - 'A';
    return slot >= 0 && slot < QColorDialog::customCount() ? slot : -1;
}

QString slotName(int slot)
{
    return QStringLiteral("Color") + QChar(u'A' + slot);
}

} // namespace

void SetDialogCustomColors(const QStringList &lines)
{
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const int slot = slotOf(line.left(equals));
        bool ok = false;
        // Accepts a value with or without a dollar sign; a line that does not parse leaves its
        // slot alone.
        const uint value = line.mid(equals + 1).trimmed().remove(u'$').toUInt(&ok, 16);
        if (slot < 0 || !ok || value > 0xFFFFFFu)
            continue;
        QColorDialog::setCustomColor(slot, vcl::ToQColor(static_cast<vcl::TColor>(value)));
    }
}

QStringList DialogCustomColors(const QStringList &previous)
{
    QStringList lines;
    for (int slot = 0; slot < QColorDialog::customCount(); ++slot) {
        // The mask keeps the value within six digits; pure red gives ColorA=0000FF.
        const vcl::TColor color = vcl::FromQColor(QColorDialog::customColor(slot)) & 0xFFFFFF;
        lines.append(slotName(slot) + u'=' + QStringLiteral("%1").arg(color, 6, 16, QChar(u'0')).toUpper());
    }
    for (const QString &line : previous)
        if (slotOf(line.section(u'=', 0, 0)) < 0)
            lines.append(line);
    return lines;
}

QColor ChooseColor(const QColor &initial, QWidget *parent)
{
    if (OptionsFrm)
        SetDialogCustomColors(OptionsFrm->CustomColors);
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (OptionsFrm) {
        OptionsFrm->CustomColors = DialogCustomColors(OptionsFrm->CustomColors);
        SaveCustomColors(OptionsFrm->SettingsInRegistry(), OptionsFrm->CustomColors);
    }
    return chosen;
}
