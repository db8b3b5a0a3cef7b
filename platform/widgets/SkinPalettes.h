#pragma once

#include "platform/widgets/Skins.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace widgets {

// A named colour palette of a vector skin.
struct SkinPalette
{
    QString name;
    PaletteColors colors;
};

// The colour palettes a skin offers, in order; none for the skins that
// have no palettes. Names are matched exactly.
[[nodiscard]] QList<SkinPalette> SkinPalettes(const QString &skinName);
[[nodiscard]] QStringList SkinPaletteNames(const QString &skinName);
[[nodiscard]] std::optional<PaletteColors> FindSkinPalette(const QString &skinName, const QString &paletteName);

// The palette in force, by name (empty: none chosen). Every installed skin
// that offers a palette of that name is painted in it, "Default" and the
// other skins as designed.
[[nodiscard]] QString SkinPaletteName();
void SetSkinPaletteName(const QString &name);

} // namespace widgets
