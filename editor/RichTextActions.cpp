#include "editor/RichTextActions.h"

TRichTextActionsDM *RichTextActionsDM = nullptr;

TRichTextActionsDM::TRichTextActionsDM(QObject *parent)
    : QObject(parent)
{
    RichTextActionsDM = this;
    setObjectName(QStringLiteral("RichTextActionsDM"));
}

TRichTextActionsDM::~TRichTextActionsDM()
{
    if (RichTextActionsDM == this)
        RichTextActionsDM = nullptr;
}
