#pragma once

#include <QObject>

// The editing actions shared by every rich-text window.
class TRichTextActionsDM final : public QObject
{
    Q_OBJECT

public:
    explicit TRichTextActionsDM(QObject *parent = nullptr);
    ~TRichTextActionsDM() override;
};

extern TRichTextActionsDM *RichTextActionsDM;
