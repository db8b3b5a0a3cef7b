#pragma once

#include "editor/RichTextActions.h"
#include "platform/vcl/ProgramDir.h"
#include "shell/PopupMenuControlsForm.h"

#include <QTemporaryDir>

#include <memory>

// What the editor windows need around them in a test: a private settings
// store and program folder, the editing actions and the drop-down panels.
struct EditorTestEnv
{
    EditorTestEnv()
    {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        vcl::SetProgramDirForTesting(dir.path() + QStringLiteral("/bin"));
    }
    ~EditorTestEnv()
    {
        panels.reset();
        dm.reset();
        vcl::SetProgramDirForTesting({});
    }
    EditorTestEnv(const EditorTestEnv &) = delete;
    EditorTestEnv &operator=(const EditorTestEnv &) = delete;

    QTemporaryDir dir;
    std::unique_ptr<TRichTextActionsDM> dm = std::make_unique<TRichTextActionsDM>();
    std::unique_ptr<TPopupMenuControlsFrm> panels = std::make_unique<TPopupMenuControlsFrm>();
};
