// The picture grid: one cell per entry (a file shown as its thumbnail, with a top and a bottom text), in rows
// that fill the width, scrolled up and down, with a multi-selection. Thumbnails are decoded on worker
// threads, the visible cells first; cells scrolled away before their turn are not decoded, finished
// thumbnails reach the grid through its event queue and stay in a cache bounded in bytes, and a file that
// changes on disk is shown anew.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFileSystemWatcher>
#include <QList>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "widgets/ThumbnailLoader.h"

class TImageMView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // threads: decoding threads, below 1 one per processor core.
    explicit TImageMView(QWidget* parent = nullptr, int threads = 0);
    ~TImageMView() override;

    // Entries. listIndex is the caller's own number for the entry (the position in the list it came from).
    int AppendImage(const QString& fileName, const QString& topText, const QString& bottomText,
                    int listIndex);
    void Clear();
    int ImageCount() const { return int(fEntries.size()); }
    QString ImageFileName(int index) const { return fEntries[size_t(index)].FileName; }
    QString ImageTopText(int index) const { return fEntries[size_t(index)].TopText; }
    QString ImageBottomText(int index) const { return fEntries[size_t(index)].BottomText; }
    int ImageListIndex(int index) const { return fEntries[size_t(index)].ListIndex; }

    // Cell geometry: each cell is ThumbWidth x ThumbHeight (texts included), HorizBorder and VertBorder
    // apart; GridWidth columns, or as many as fit when it is 0.
    void SetThumbSize(int width, int height);
    int ThumbWidth() const { return fThumbWidth; }
    int ThumbHeight() const { return fThumbHeight; }
    void SetBorders(int horizontal, int vertical);
    int HorizBorder() const { return fHorizBorder; }
    int VertBorder() const { return fVertBorder; }
    void SetGridWidth(int columns);
    int GridWidth() const { return fGridWidth; }
    int Columns() const;
    // The box a thumbnail is fitted into inside its cell, between the two text lines.
    QSize ThumbnailBox() const;
    QRect CellRect(int index) const;      // in viewport coordinates
    QRect ThumbnailRect(int index) const; // the thumbnail's box in its cell, in viewport coordinates
    bool ThumbnailInView(int index) const;
    // The first and one past the last entry with a cell at least partly in view.
    std::pair<int, int> VisibleRange() const;
    void EnsureVisible(int index);

    // Looks.
    int SelectionWidth() const { return fSelectionWidth; }
    void SetSelectionWidth(int width);
    QColor SelectionColor() const { return fSelectionColor; }
    void SetSelectionColor(QColor color);
    void SetTextBackground(QColor color);
    QColor TextBackground() const { return fTextBackground; }

    // Selection. The selected entry is the one last clicked or moved to (-1 when none); the multi-selection
    // holds it and any others added with Ctrl or Shift. Setting the selection from code raises no
    // OnImageSelect.
    int SelectedImage() const { return fSelected; }
    void SetSelectedImage(int index);
    QList<int> MultiSelectedImages() const; // in grid order
    int MultiSelectedImagesCount() const;
    bool IsSelected(int index) const { return fEntries[size_t(index)].Selected; }
    void SelectAll();
    void DeselectAll();

    // Thumbnails.
    enum TThumbState { tsWaiting, tsReady, tsFailed };
    TThumbState ThumbState(int index);
    // The cell's thumbnail; null while it is not ready.
    QImage Thumbnail(int index);
    // Why the cell's file cannot be read; empty unless its state is tsFailed.
    QString ThumbError(int index) const { return fEntries[size_t(index)].Error; }
    int LoaderThreads() const { return fLoader->ThreadCount(); }
    // Looks at the entry's file again (it was just written), so a changed file gets a new thumbnail.
    void UpdateImage(int index);
    // Cells whose thumbnail box is in view and whose thumbnail is still being made.
    int WaitingVisible();
    TThumbnailCache& Cache() { return fCache; }

signals:
    // The user selected an entry by a click or a key; never for a selection made by code.
    void OnImageSelect(int index);
    // The user selected every entry with the key for Select All; the selected entry stays as it was.
    void OnSelectAll();
    // A finished thumbnail (or failure) reached the grid.
    void OnThumbnailArrived(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TEntry {
        QString FileName, TopText, BottomText;
        int ListIndex = -1;
        bool Selected = false;
        bool Checked = false; // the file was looked at since it last may have changed
        TThumbnailKey Key;    // as last looked at
        QString Error;        // why the file at Key cannot be read
    };

    int IndexAt(QPoint pos) const;
    void UpdateScrollBar();
    // Looks at the file of an entry (size, modification time) when it may have changed since; true when it
    // did.
    bool CheckEntry(TEntry& entry);
    // Hands the loader the visible cells that lack a thumbnail, then the next screenful below.
    void RequestVisible();
    void ScheduleRequest();
    void Arrived(const TThumbnailKey& key, const QImage& thumbnail, const QString& error);
    void FolderChanged();
    void WatchFolders();
    void UserSelect(int index, Qt::KeyboardModifiers modifiers);
    void SelectRange(int from, int to);

    std::vector<TEntry> fEntries;
    int fThumbWidth = 160;
    int fThumbHeight = 160;
    int fHorizBorder = 5;
    int fVertBorder = 5;
    int fGridWidth = 0;
    int fSelectionWidth = 3;
    QColor fSelectionColor{0, 0, 128};
    QColor fTextBackground;
    int fSelected = -1;
    int fAnchor = -1;
    TThumbnailCache fCache{128 * 1024 * 1024};
    QTimer fRequestTimer;
    QTimer fRecheckTimer;
    QFileSystemWatcher fWatcher;
    bool fFoldersToWatch = false;
    // Last: its threads stop before anything they hand results to goes away.
    std::unique_ptr<TThumbnailLoader> fLoader;
};
