#pragma once

#include "platform/vcl/Font.h"
#include "settings/MainWindowSettings.h"

#include <QString>
#include <QStringList>

#include <functional>

class QMainWindow;

// The search request shared by the search windows, the page setup of
// printing, and the bars and ruler switch of the report window and the
// template editor.

namespace settings {

struct SearchSettings
{
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool RegularExpressions = false;
    bool AllFolders = false;
    // Most recent first.
    QStringList SearchHistory;
    QStringList ReplaceHistory;
    // The current texts; never stored.
    QString SearchText;
    QString ReplaceText;
    bool operator==(const SearchSettings &) const = default;
};

struct PrintSettings
{
    // Millimetres.
    int TopMargin = 20;
    int BottomMargin = 20;
    int LeftMargin = 20;
    int RightMargin = 20;
    vcl::TFont HeaderFont;
    vcl::TFont FooterFont;
    QString HeaderAlignment = QStringLiteral("Center");
    QString HeaderText = QStringLiteral("- &p -");
    bool HeaderOnFirstPage = true;
    QString FooterAlignment = QStringLiteral("Right");
    QString FooterText = QStringLiteral("&d");
    bool FooterOnFirstPage = true;
    bool operator==(const PrintSettings &) const = default;
};

inline const BarLayoutPlace PrintPreviewBars{QStringLiteral("PrintPreview\\Toolbars"),
                                             QStringLiteral("PrintPreviewFrm1.dxBarManagerRTF")};
inline const BarLayoutPlace PrintTemplatesBars{QStringLiteral("PrintTemplates\\Toolbars"),
                                               QStringLiteral("PrintTemplatesFrm.dxBarManagerRTF")};

// The editing actions hold the search request and the page setup for the
// whole run; the options dialog's OK stores them through the saver they set.
void SetEditingGroupsSaver(std::function<void(bool UseRegistry)> saver);
// Nothing while no saver is set.
void SaveEditingGroups(bool UseRegistry);

} // namespace settings

// Refills both histories and the flags; the current texts come back empty.
[[nodiscard]] settings::SearchSettings LoadSearchSettings(bool UseRegistry);
void SaveSearchSettings(bool UseRegistry, const settings::SearchSettings &search);

// start: the present state (the margins of the print component and the main
// window's font); only stored values replace it.
[[nodiscard]] settings::PrintSettings LoadPrintSettings(bool UseRegistry, const settings::PrintSettings &start);
void SavePrintSettings(bool UseRegistry, const settings::PrintSettings &print);

// The report window's and the template editor's bars and ruler switch;
// nothing when the window is null. The loaders return ShowRuler, and
// layoutRestored tells whether a stored layout came back (else the window
// shows its designed bars).
bool LoadPreviewBars(QMainWindow *window, bool UseRegistry, bool *layoutRestored = nullptr);
void SavePreviewBars(QMainWindow *window, bool UseRegistry, bool ShowRuler);
bool LoadTemplateEditorBars(QMainWindow *window, bool UseRegistry, bool *layoutRestored = nullptr);
void SaveTemplateEditorBars(QMainWindow *window, bool UseRegistry, bool ShowRuler);
