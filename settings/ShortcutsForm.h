#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QIcon;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRect;
class QTreeWidget;
class QTreeWidgetItem;

// The modal dialog in which the user gives the bar commands their keyboard
// shortcuts. Its tree lists the command table by category; the edits live in
// the tree's cells until OK stores every listed command's text and applies
// the stored shortcuts to the open windows' bar managers.
class TShortcutsFrm final : public QDialog
{
    Q_OBJECT

public:
    // The columns of the tree: the name and default cells are not shown. A
    // node is a command node exactly when its name cell is set.
    enum Column { ColumnTitle, ColumnShortcut, ColumnName, ColumnDefault };

    explicit TShortcutsFrm(QWidget *parent = nullptr);
    ~TShortcutsFrm() override;

    // What the dialog learns from the program when it is opened.
    std::function<bool()> IsServerConnection;
    std::function<QString()> DeletedItemsCaption;
    // The current hint of the main window's button of a name, empty when none.
    std::function<QString(const QString &name)> ButtonHint;
    // The bar managers of the open windows, in the order OK applies them.
    std::function<QList<QObject *>()> BarManagers;
    std::function<void(int topic)> ShowHelp;
    std::function<void(QWidget *)> ApplyFormColorHook;
    // The picture of a command (its bar-button name and the image index of
    // the command table); a category asks with no name and index 0.
    std::function<QIcon(const QString &name, int imageIndex)> Picture;
    // The painters of the tree. A cell or indent painter returns whether it
    // drew its part; when it is not set or returns false, the default drawing
    // follows. The rows are drawn over the background.
    std::function<bool(QPainter &painter, const QRect &rect, bool selected, const QVariant &value, int column)>
        DrawCellHook;
    std::function<void(QPainter &painter, const QRect &rect)> FillBackgroundHook;
    std::function<bool(QPainter &painter, const QRect &rect, const QRect &verticalLine, const QRect &horizontalLine,
                       const QRect &expandButton, bool expanded)>
        DrawIndentHook;

    void FormCreate();
    void ApplyFormColor();
    void ApplyLanguage();
    void FillShortcutsTree();
    QTreeWidgetItem *AddShortcutCategory(const QString &section, const QString &title, QTreeWidgetItem *parent);
    QTreeWidgetItem *AddShortcutRow(const QString &name, QTreeWidgetItem *parent, const QString &title,
                                    const QString &section, const QString &defaultShortcut, int imageIndex);
    void SaveShortcuts();

    // The handlers of the controls, reached by the tests too.
    void cxButton4Click(); // find
    void restoreDefaults();
    void acceptShortcuts();

    // The path of a node, "General - File - Find Record".
    [[nodiscard]] static QString NodePath(const QTreeWidgetItem *node);
    [[nodiscard]] QList<QTreeWidgetItem *> NodesInTreeOrder() const;

    QString CurrentAssignmentPrefix;
    QString NoneText;

    QLabel *findLabel;
    QLineEdit *findTextEdit;
    QPushButton *findButton;
    QTreeWidget *shortcutsTreeList;
    QLabel *shortcutLabel;
    QLineEdit *shortcutTextEdit;
    QLabel *assignmentLabel;
    QPushButton *defaultButton;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void cxTreeListShortcutsFocusedNodeChanged();
    void cxTextEdit1KeyDown(QKeyEvent *event);
    void cxTextEdit1KeyUp();
    [[nodiscard]] QString storedOrDefault(const QString &name, const QString &defaultShortcut) const;

    struct Stored;
    Stored *m_stored = nullptr;
};

// Null while the dialog is not open.
extern TShortcutsFrm *ShortcutsFrm;
