#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;

// The loaded language file, read whole into memory. Sections and keys match
// without regard to letter case; the program never writes language files.
class LanguageStrings final
{
public:
    enum class Status { Loaded, Missing, Unreadable, Malformed };

    // A missing file gives an empty object with the status Missing; a file
    // that cannot be read gives an empty object with the status Unreadable;
    // one that is damaged (its text does not fit its encoding, holds control
    // characters, a line longer than MaxLineChars, or the file is longer
    // than MaxFileBytes) an empty object with the status Malformed. A value
    // longer than MaxValueChars is cut to that length.
    [[nodiscard]] static LanguageStrings read(const QString &path);

    // A whole translation is some hundred kilobytes, its longest text (a tip)
    // a few thousand characters.
    static constexpr qint64 MaxFileBytes = 8 * 1024 * 1024;
    static constexpr qsizetype MaxLineChars = 32 * 1024;
    static constexpr qsizetype MaxValueChars = 8 * 1024;

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] bool contains(const QString &section, const QString &key) const;
    // The value as stored, or defaultText when the section or key is missing.
    [[nodiscard]] QString value(const QString &section, const QString &key, const QString &defaultText) const;

private:
    Status m_status = Status::Missing;
    QHash<QString, QHash<QString, QString>> m_sections;
};

// The loaded language file: null until the main window fills its Language
// menu, from then on never null (a missing file loads as an empty object).
[[nodiscard]] const LanguageStrings *LanguageFile();
// Drops the language file; the main window does so when it is destroyed.
void ReleaseLanguageFile();
// The name of the current language.
[[nodiscard]] QString LanguageName();
void SetLanguageName(const QString &name);

// The text of (section, key) in the loaded language file, or the built-in
// English default; "#n#r" in a stored value is a line break.
[[nodiscard]] QString GetLanguageString(const QString &section, const QString &key, const QString &defaultText);
// The text of a message, section "Messages".
[[nodiscard]] QString GetMessageString(const QString &key, const QString &defaultText);
// A caption or hint read directly: the stored value unchanged, or defaultText.
[[nodiscard]] QString GetLanguageCaption(const QString &section, const QString &englishText);

[[nodiscard]] QString ExpandLineBreaks(const QString &text);
[[nodiscard]] QString AddEllipsis(const QString &text);
[[nodiscard]] QString AddColon(const QString &text);
// A text with two values: "<%v1>" and "<%v2>" take the values; a translation
// that lacks either marker is replaced by the English text first.
[[nodiscard]] QString FormatTwoValues(const QString &translated, const QString &english, const QString &value1,
                                      const QString &value2);

// "<program folder>/Language/<name>.qlrk"; a file whose name differs only in
// letter case is found too.
[[nodiscard]] QString LanguageFilePath(const QString &name);
// The language names: the files "Language/*.qlrk", sorted without regard to case.
[[nodiscard]] QStringList ListLanguageNames();

// Windows translated again after a change of language, in this order.
enum class LanguageSlot {
    OptionsFrm,
    PopupMenuControlsFrm,
    RichTextActionsDM,
    MainFrm,
    Sticker,
    PrintPreviewFrm1,
    AttachmentsManagerFrm,
    FindFrm,
    TipOfTheDayFrm,
    FullScreenVideoFrm,
};
// A window joins the re-translation while it exists: it leaves by itself when
// destroyed. Stickers keep the order in which they registered.
void RegisterLanguageClient(LanguageSlot slot, QObject *window, std::function<void()> applyLanguage);
void UnregisterLanguageClient(QObject *window);

// Rebuilds the Language menu and checks the stored language; with load it also
// loads that language. A stored language whose file is missing, unreadable or
// malformed is reported once and replaced by English, which is stored.
void FillLanguageMenu(QMenu *languageMenu, bool load);
// The handler of the Language menu's items.
void LanguageItemClick(const QString &name);
// Replaces the language file by the file at path and translates the open
// windows again. False, with the previous language kept and nothing
// translated, when the file exists but cannot be read or is malformed.
bool LoadLanguageFile(const QString &path);

// Puts "&" before a free letter of every caption of one menu level that has
// none yet, and so on down the sub-menus; the database button and the Language
// menu's items keep their captions.
void AssignMenuAccelerators(const QList<QAction *> &links);

// The hint texts of a rich-text ruler.
struct RulerHints
{
    QString ColumnResize = QStringLiteral("Resize table column");
    QString FirstIndent = QStringLiteral("First Indent");
    QString LeftIndent = QStringLiteral("Left Indent");
    QString HangingIndent = QStringLiteral("Hanging Indent");
    QString RightIndent = QStringLiteral("Right Indent");
    QString LevelDecrease = QStringLiteral("Decrease level");
    QString LevelIncrease = QStringLiteral("Increase level");
    QString LeftMargin = QStringLiteral("Left margin");
    QString RightMargin = QStringLiteral("Right margin");
    QString CenterTab = QStringLiteral("Center aligned tab");
    QString DecimalTab = QStringLiteral("Decimal aligned tab");
    QString LeftTab = QStringLiteral("Left aligned tab");
    QString RightTab = QStringLiteral("Right aligned tab");
    QString WordBarTab = QStringLiteral("Word Bar aligned tab");
};
void TranslateRulerHints(RulerHints &ruler);
