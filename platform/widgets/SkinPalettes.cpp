/*
 * Keeps the colour palettes of the skins as constant tables and paints the installed skins in the
 * palette chosen by name. SkinPalettes builds the list for one skin, and both the list of names
 * and the lookup by name go through it. SetSkinPaletteName stores the name, then has PaletteSkin
 * rebuild the skins that have palettes and puts the results back with RegisterSkin. The chosen
 * name is state shared by the whole process.
 */
#include "platform/widgets/SkinPalettes.h"

#include <cstddef>

namespace widgets {

namespace {

struct PaletteRow
{
    const char *name;
    // Title, accent, panel and background, the order in which officePalettes fills them.
    PaletteColors colors;
};

const PaletteRow BasicPalettes[] = {
    {"Default", {0xD3D3D3, 0x9C6D4E, 0xDCDCDC, 0xF0F0F0}},
    {"Blue Dark", {0xD3D3D3, 0x9C6D4E, 0x373737, 0x323232}},
    {"Pine Dark", {0xD3D3D3, 0x7D8B59, 0x373737, 0x323232}},
    {"Pine Light", {0xD3D3D3, 0x7D8B59, 0xDCDCDC, 0xF0F0F0}},
    {"Violet Dark", {0xD3D3D3, 0x896065, 0x373737, 0x323232}},
    {"Violet Light", {0xD3D3D3, 0x896065, 0xDCDCDC, 0xF0F0F0}},
};

const PaletteRow BezierPalettes[] = {
    {"Default", {0x474747, 0xD16B17, 0xDEDEDE, 0xF2F2F2}},
    {"Art House", {0x454545, 0xFC974E, 0x4D4D4D, 0x535353}},
    {"Aquarelle", {0x6F58EB, 0xD5A04A, 0xDBDBDB, 0xEBEBEB}},
    {"Blackberry Snake", {0x7A5D45, 0x5959F9, 0xD7D7D7, 0xE3E3E3}},
    {"BW", {0x323232, 0x323232, 0xE0E0E0, 0xEEEEEE}},
    {"Date Fruit", {0x735D9B, 0x735D9B, 0xE7E7E7, 0xF8F8F8}},
    {"Dragonfly", {0xC9C13F, 0x8551FC, 0xE3E3E3, 0xF5F5F5}},
    {"Gloom Gloom", {0x5E4934, 0x86684A, 0xE2E0D9, 0xF1F0EC}},
    {"Grasshopper", {0x7E6861, 0x6CA116, 0xFCEEE7, 0xFFFFFF}},
    {"Leaf Rustle", {0x41BBFF, 0x966A62, 0xD5E1E6, 0xEEE9ED}},
    {"Moray Eel", {0xBEB127, 0x0090FF, 0xE3E3E3, 0xEBEBEB}},
    {"Neon Lollipop", {0xE0B900, 0xE0B900, 0xE6DCDA, 0xF2EAE9}},
    {"Norwegian Wood", {0x619584, 0x619584, 0xB8DBD6, 0xD8EFEC}},
    {"Oxygen 3", {0xE7E4A6, 0x87878F, 0xE6E6E6, 0xF2F2F2}},
    {"Plastic Space", {0x9F6807, 0x677EFF, 0xE3E3E3, 0xEBEBEB}},
    {"Tokyo", {0x6900F3, 0x464646, 0xEFEFEF, 0xF5F5F5}},
    {"Vacuum", {0x453A32, 0xA6BB1F, 0xDEDEDE, 0xF0F0F0}},
    {"Blue Velvet", {0xFAA415, 0xFAA415, 0x50361F, 0x4A321C}},
    {"Cherry Inc", {0x4121EA, 0x4121EA, 0x4F382F, 0x412F28}},
    {"Crambe", {0x644239, 0xABA811, 0x52352D, 0x644239}},
    {"Dark Turquoise", {0x261714, 0xF6D100, 0x412C2A, 0x261714}},
    {"Fireball", {0x402E23, 0x089CFF, 0x50382D, 0x402E23}},
    {"Ghost Shark", {0x644239, 0xAF6834, 0x4F3028, 0x644239}},
    {"Mercury Ice", {0x312822, 0xB5AD00, 0x534B47, 0x463E39}},
    {"Milk Snake", {0x5F4AE8, 0x5F4AE8, 0x474133, 0x3B362A}},
    {"Nebula", {0x7E5021, 0xE2A214, 0x774A1E, 0x7E5021}},
    {"Prometheus", {0x644239, 0x654CE6, 0x583A32, 0x644239}},
    {"Starshine", {0x644239, 0xDCAA35, 0x583A32, 0x644239}},
    {"Volcano", {0x342A25, 0x5C33D6, 0x534B47, 0x463E39}},
    {"Witch Rave", {0x4A2E2B, 0x47A30A, 0x583935, 0x4A2E2B}},
};

const PaletteRow WxiPalettes[] = {
    {"Default", {0x9E5400, 0xC06700, 0xEAEAEA, 0xF4F4F4}},
    {"Calmness", {0x718700, 0x94B200, 0xEAEAEA, 0xF4F4F4}},
    {"Clearness", {0x9E5400, 0xC06700, 0xD3D3D3, 0xE8E8E8}},
    {"Darkness", {0xDDA02B, 0xFFC24C, 0x3C3C3C, 0x202020}},
    {"Sharpness", {0x09B0ED, 0x1AC2FF, 0x606060, 0x2E2E2E}},
    {"Office Black", {0xF0A63E, 0xFEB858, 0x3C3C3C, 0x0A0A0A}},
    {"Office Colorful", {0xBE6E10, 0xD47800, 0xEAEAEA, 0xF0F0F0}},
    {"Office Dark Gray", {0xF0981D, 0xC67200, 0x585858, 0x2E2E2E}},
    {"Office White", {0xBE6E10, 0xD47800, 0xEAEAEA, 0xF0F0F0}},
};
// The Office 2019 skins share their palettes: the title bar and the accent
// are the palette's, the panels and the background the skin's.
struct OfficeAccent
{
    const char *name;
    vcl::TColor accent; // 0: the skin's own
};
// With zero taken for the skin's own accent, black cannot be given as an accent here.
constexpr OfficeAccent OfficeAccents[] = {
    {"Default", 0},     {"Amber", 0x2A47B7}, {"Fire Brick", 0x3A37A4}, {"Forest", 0x467321},
    {"Pine", 0x687507}, {"Plum", 0x7B3980},  {"Yale", 0x9A572B},
};
struct OfficeSkin
{
    const char *name;
    vcl::TColor accent;
    vcl::TColor panel;
    vcl::TColor background;
};
// Panel and background equal those in the designed rows of the same skins in Skins.cpp, so
// paletteRow changes only the accent and selection colours for them.
constexpr OfficeSkin OfficeSkins[] = {
    {"Office2019Colorful", 0xBE6E10, 0xF0F0F0, 0xF8F8F8},
    {"Office2019Black", 0xD47800, 0x323232, 0x262626},
    {"Office2019DarkGray", 0xD47800, 0xB8BBBE, 0x5C5E60},
    {"Office2019White", 0xBE6E10, 0xF0F0F0, 0xFFFFFF},
};
constexpr vcl::TColor OfficeTitle = 0xD3D3D3;

// The array is taken by reference so that its length is deduced and the loop covers the whole
// table.
template<std::size_t N> QList<SkinPalette> listOf(const PaletteRow (&rows)[N])
{
    QList<SkinPalette> list;
    for (const PaletteRow &row : rows)
        list.append({QString::fromLatin1(row.name), row.colors});
    return list;
}

QList<SkinPalette> officePalettes(const OfficeSkin &skin)
{
    QList<SkinPalette> list;
    // Each Office skin gets the same names: "Amber" on Office2019Black gives accent 0x2A47B7 over
    // panel 0x323232 and background 0x262626, while "Default" takes the skin's own 0xD47800.
    for (const OfficeAccent &a : OfficeAccents)
        list.append({QString::fromLatin1(a.name),
                     {OfficeTitle, a.accent ? a.accent : skin.accent, skin.panel, skin.background}});
    return list;
}

// A function-local static is built on first use, so a call made during static initialisation finds
// it ready.
QString &paletteName()
{
    static QString name;
    return name;
}

} // namespace

QList<SkinPalette> SkinPalettes(const QString &skinName)
{
    if (skinName == QLatin1String("Basic"))
        return listOf(BasicPalettes);
    if (skinName == QLatin1String("TheBezier"))
        return listOf(BezierPalettes);
    if (skinName == QLatin1String("WXI"))
        return listOf(WxiPalettes);
    for (const OfficeSkin &skin : OfficeSkins)
        if (skinName == QLatin1String(skin.name))
            return officePalettes(skin);
    // An unknown skin and one without palettes look the same to the caller: an empty list.
    return {};
}

QStringList SkinPaletteNames(const QString &skinName)
{
    QStringList names;
    for (const SkinPalette &palette : SkinPalettes(skinName))
        names.append(palette.name);
    return names;
}

std::optional<PaletteColors> FindSkinPalette(const QString &skinName, const QString &paletteName)
{
    // The list is a temporary that lives as long as the loop, so the colours are returned as a
    // copy.
    for (const SkinPalette &palette : SkinPalettes(skinName))
        if (palette.name == paletteName)
            return palette.colors;
    return std::nullopt;
}

QString SkinPaletteName()
{
    return paletteName();
}

void SetSkinPaletteName(const QString &name)
{
    paletteName() = name;
    // SkinNames returns a list of its own, so skins can be replaced while the loop runs.
    for (const QString &skinName : SkinNames()) {
        const std::optional<PaletteColors> colors = FindSkinPalette(skinName, name);
        // A skin without palettes is left as installed. One that has palettes but none of this
        // name goes on, to be put back as designed: choosing "Calmness" after "Amber" repaints WXI
        // and resets the Office 2019 skins.
        if (!colors && SkinPalettes(skinName).isEmpty())
            continue;
        // An empty name gives the designed look too, as no palette has it. Testing colors first
        // also keeps an empty optional from being dereferenced in the next line.
        const bool designed = !colors || name == QLatin1String("Default");
        if (const std::optional<Skin> skin = PaletteSkin(skinName, designed ? nullptr : &*colors))
            RegisterSkin(*skin);
    }
}

} // namespace widgets
