#pragma once

#include <QList>

class LanguageStrings;
class TRichTextActionsDM;

// One translated text of an editing action: where the language file holds
// it, and whether the caption gets an ellipsis back.
struct TActionTranslation
{
    const char *action;
    const char *section;
    const char *key;
    bool ellipsis = false;
};

// The actions whose caption and hint are both the translation, in the order
// they are read.
[[nodiscard]] const QList<TActionTranslation> &TranslatedActions();
// The ruler's tab commands: only their captions are translated.
[[nodiscard]] const QList<TActionTranslation> &TranslatedRulerCaptions();

// The five texts the module keeps for other code, in English.
void ResetKeptTexts(TRichTextActionsDM &module);
// The kept texts, the actions' captions and hints and the ruler captions from
// the language file; a missing section or key gives the key itself.
void TranslateEditingActions(TRichTextActionsDM &module, const LanguageStrings &file);
