#pragma once

#include "editor/RichTextActions.h"
#include "shell/PopupMenuControlsForm.h"
#include "tests/support/TestProfile.h"

#include <memory>

// What the editor windows need around them in a test: a private settings
// store and program folder, the editing actions and the drop-down panels.
struct EditorTestEnv
{
    EditorTestEnv() = default;
    ~EditorTestEnv()
    {
        panels.reset();
        dm.reset();
    }
    EditorTestEnv(const EditorTestEnv &) = delete;
    EditorTestEnv &operator=(const EditorTestEnv &) = delete;

    TestProfile dir{TestProfile::ProgramFolder::Bin};
    std::unique_ptr<TRichTextActionsDM> dm = std::make_unique<TRichTextActionsDM>();
    std::unique_ptr<TPopupMenuControlsFrm> panels = std::make_unique<TPopupMenuControlsFrm>();
};
