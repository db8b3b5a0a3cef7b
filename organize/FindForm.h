#pragma once

// The folder organize/: categories, favorites, stickers and the Find window
// (its search without widgets in organize_data, EntrySearch).

#include "organize/EntrySearch.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace richtext {
class RichDocument;
}

// The hits of the Find window, kept in date order (then by ID) as batches
// of them arrive: column 0 the caption with the hit picture, column 1 the
// mark that opens the hit.
class TFindResultsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TFindResultsModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    void clear();
    // The batch is sorted already.
    void merge(const QList<SearchHit> &batch);
    [[nodiscard]] const QList<SearchHit> &hits() const { return m_hits; }

    // Image 0 a hit, image 1 the mark that opens it.
    QIcon hitImage;
    QIcon openImage;

private:
    QList<SearchHit> m_hits;
};

// The modeless, top-level Find window: searches the titles and texts of the
// entries of a folder with its subfolders, or of the whole diary, lists the
// hits by date and opens a hit in the main window with the text marked.
class TFindFrm final : public QWidget
{
    Q_OBJECT

public:
    TFindFrm();
    ~TFindFrm() override;

    void FormCreate();
    void ApplyFormColor();
    void ApplyLanguage();
    // The Find button: runs the search of the box's text.
    void findEntries();
    // The Print button.
    void printHits();
    // Searches the folders (decimal IDs, "0" the root, "-1" the recycle bin)
    // with all their subfolders in one statement, adding the hits to the
    // list as they arrive; false when the statement failed.
    bool FindInFolder(const QStringList &folderIds);
    // Opens the hit of that row in the main window and marks the text.
    void openHit(int row);
    // "Filter by Category" enabled while the category filter holds a
    // category, and checked exactly when enabled.
    void followCategoryFilter();

    QString ResultsLabelText = QStringLiteral("Search results:");
    QString FoundCountText = QStringLiteral("Found %s record(s)");
    QString SearchingText = QStringLiteral("Search...");

    QComboBox *textComboBox;
    QComboBox *searchInComboBox;
    QCheckBox *wholeWordsCheckBox;
    QCheckBox *caseSensitiveCheckBox;
    QCheckBox *filterByCategoryCheckBox;
    QCheckBox *regularExpressionsCheckBox;
    QPushButton *findButton;
    QPushButton *printButton;
    QPushButton *closeButton;
    QLabel *textToFindLabel;
    QLabel *searchInLabel;
    QLabel *resultsLabel;
    QProgressBar *searchProgressBar;
    QTreeView *resultsListView;
    TFindResultsModel *resultsModel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    [[nodiscard]] SearchRequest searchRequest() const;
    void addBatch(QList<SearchHit> &batch);
    [[nodiscard]] int hitRowAt(const QPoint &viewportPos) const;
    bool m_searching = false;
};

extern TFindFrm *FindFrm;

// "Find Record": raises the open Find window, or creates it over the main
// window; nothing while the diary tree has no focused node.
void ShowFindWindow();
// The Find window, when it is open, follows the category filter.
void FollowCategoryFilterInFindWindow();
// The Find window is open: it is brought back to the front.
bool RaiseFindWindow();

// The hit list as a report: the heading in the "Keywords" style, then a
// table of a header row ("Title") and one row per hit with its picture and
// caption.
void BuildFindReport(richtext::RichDocument &report, const QString &resultsLabelText, const QString &titleText,
                     const QStringList &captions, const QImage &hitImage);
