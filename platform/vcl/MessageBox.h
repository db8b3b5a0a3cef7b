#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace vcl {

enum class MsgIcon { Warning, Error, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// The program's message box: task-modal, captioned with the product name,
// its text shown as plain text (line breaks kept, nothing read as markup).
// Tests queue the next answers, and a box that takes one is not shown at all.
class MessageBox final
{
public:
    // The first button is the default (Enter).
    static MsgResult show(const QString &text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok);
    // The same with another default button, as No for a risky step.
    static MsgResult showWithDefault(const QString &text, MsgIcon icon, MsgButtons buttons, MsgResult defaultButton);

    static void setNextAnswer(MsgResult answer);
    static void clearNextAnswer();
    // The text of the last box, shown or answered in advance.
    [[nodiscard]] static QString lastText();
    [[nodiscard]] static int shownCount();

    static constexpr const char *Caption = "Quillora";
};

} // namespace vcl
