// The picture grid: layout, painting, selection by mouse and keys, and the hand-over of thumbnails from the
// decoding threads.
#include "widgets/TImageMView.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

namespace {
// Shown in a cell and stored as an entry's Error for a file that is not a regular file, and by
// Arrived when a failed decode brings no message of its own.
const QString kCannotBeRead = QStringLiteral("cannot be read");
}

TImageMView::TImageMView(QWidget* parent, int threads) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fTextBackground = palette().color(QPalette::Button);
    // A zero-interval single-shot timer merges every ScheduleRequest made during one pass of the
    // event loop into a single RequestVisible.
    fRequestTimer.setSingleShot(true);
    fRequestTimer.setInterval(0);
    connect(&fRequestTimer, &QTimer::timeout, this, [this] { RequestVisible(); });
    // Saving a picture touches its folder several times in a row; one look afterwards is enough.
    fRecheckTimer.setSingleShot(true);
    fRecheckTimer.setInterval(100);
    connect(&fRecheckTimer, &QTimer::timeout, this, [this] { FolderChanged(); });
    // Each change notice restarts the 100 ms timer, so a burst of changes leads to one
    // FolderChanged after the last of them.
    connect(&fWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { fRecheckTimer.start(); });
    // The queued call makes Arrived run on the view's own thread; the callback captures this,
    // which the destructor relies on by dropping the loader first.
    fLoader = std::make_unique<TThumbnailLoader>(threads, [this](const TThumbnailKey& key, QImage thumbnail,
                                                                 const QString& error) {
        // Runs on a decoding thread: only the event queue is touched here.
        QMetaObject::invokeMethod(
            this, [this, key, thumbnail = std::move(thumbnail), error] { Arrived(key, thumbnail, error); },
            Qt::QueuedConnection);
    });
}

TImageMView::~TImageMView() {
    // Reset in the destructor body, so the loader and its callback that captures this go before
    // any other member is destroyed.
    fLoader.reset();
}

// ---- entries ----

int TImageMView::AppendImage(const QString& fileName, const QString& topText, const QString& bottomText,
                             int listIndex) {
    TEntry entry;
    entry.FileName = fileName;
    entry.TopText = topText;
    entry.BottomText = bottomText;
    entry.ListIndex = listIndex;
    fEntries.push_back(std::move(entry));
    // The new file may be in a folder not yet watched; WatchFolders runs at the end of the next
    // RequestVisible.
    fFoldersToWatch = true;
    UpdateScrollBar();
    ScheduleRequest();
    viewport()->update();
    // Entries are only removed by Clear, so the returned index stays the entry's position until
    // then.
    return int(fEntries.size()) - 1;
}

void TImageMView::Clear() {
    fEntries.clear();
    fSelected = fAnchor = -1;
    // An empty queue drops pending decodes of the old entries; thumbnails already in fCache are
    // kept and can serve a later list of the same files.
    fLoader->SetQueue({});
    const QStringList watched = fWatcher.directories();
    if (!watched.isEmpty()) fWatcher.removePaths(watched);
    // Back to the top before the range is recomputed, which is 0..0 for an empty list.
    verticalScrollBar()->setValue(0);
    UpdateScrollBar();
    viewport()->update();
}

// ---- geometry ----

void TImageMView::SetThumbSize(int width, int height) {
    fThumbWidth = std::max(width, 16);
    fThumbHeight = std::max(height, 16);
    for (TEntry& e : fEntries) e.Checked = false; // the box, and so every key, has changed
    UpdateScrollBar();
    ScheduleRequest();
    viewport()->update();
}

void TImageMView::SetBorders(int horizontal, int vertical) {
    fHorizBorder = std::max(horizontal, 0);
    fVertBorder = std::max(vertical, 0);
    UpdateScrollBar();
    ScheduleRequest();
    viewport()->update();
}

void TImageMView::SetGridWidth(int columns) {
    // 0 means automatic: Columns then derives the count from the viewport width.
    fGridWidth = std::max(columns, 0);
    UpdateScrollBar();
    ScheduleRequest();
    viewport()->update();
}

int TImageMView::Columns() const {
    if (fGridWidth > 0) return fGridWidth;
    // For example a 500-pixel viewport with 120-pixel thumbnails and 4-pixel borders gives 500/124
    // = 4 columns; the minimum of 1 keeps CellRect from dividing by zero.
    return std::max(1, viewport()->width() / (fThumbWidth + fHorizBorder));
}

QSize TImageMView::ThumbnailBox() const {
    const int pad = fSelectionWidth + 1;
    const int line = fontMetrics().height();
    // The cell less a frame of selection width plus one on each side and a text line above and
    // below: a 120x140 cell with selection width 2 and 16-pixel lines gives 114x102. This box is
    // part of every thumbnail key.
    return QSize(std::max(1, fThumbWidth - 2 * pad), std::max(1, fThumbHeight - 2 * pad - 2 * line));
}

QRect TImageMView::CellRect(int index) const {
    const int cols = Columns();
    // Cells fill row by row: with 4 columns index 9 is row 2, column 1; the scroll value is
    // subtracted so the rect is in viewport coordinates.
    const int row = index / cols, col = index % cols;
    return QRect(fHorizBorder + col * (fThumbWidth + fHorizBorder),
                 fVertBorder + row * (fThumbHeight + fVertBorder) - verticalScrollBar()->value(), fThumbWidth,
                 fThumbHeight);
}

QRect TImageMView::ThumbnailRect(int index) const {
    const int pad = fSelectionWidth + 1;
    // The picture box sits one text line below the top padding, leaving the top band for TopText.
    return QRect(CellRect(index).topLeft() + QPoint(pad, pad + fontMetrics().height()), ThumbnailBox());
}

bool TImageMView::ThumbnailInView(int index) const {
    return ThumbnailRect(index).intersects(viewport()->rect());
}

std::pair<int, int> TImageMView::VisibleRange() const {
    const int cols = Columns(), rowHeight = fThumbHeight + fVertBorder;
    const int top = verticalScrollBar()->value();
    // Partly shown rows count: with 140-pixel cells, vertical border 4 and scroll value 300, the
    // first row is (300-4)/144 = 2, which spans 292 to 432.
    const int firstRow = std::max(0, (top - fVertBorder) / rowHeight);
    const int lastRow = (top + viewport()->height()) / rowHeight; // inclusive
    const int n = ImageCount();
    // Rows become the index range [first, last), clipped to the entry count.
    return {std::min(n, firstRow * cols), std::min(n, (lastRow + 1) * cols)};
}

void TImageMView::UpdateScrollBar() {
    const int cols = Columns();
    const int rows = (ImageCount() + cols - 1) / cols;
    // A border above each row plus one below the last: 10 images in 4 columns make 3 rows, 4 +
    // 3*144 = 436 pixels.
    const int total = fVertBorder + rows * (fThumbHeight + fVertBorder);
    QScrollBar* bar = verticalScrollBar();
    // The maximum is the part that does not fit; a list shorter than the viewport gives a range of
    // 0..0.
    bar->setRange(0, std::max(0, total - viewport()->height()));
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(std::max(1, (fThumbHeight + fVertBorder) / 4));
}

void TImageMView::EnsureVisible(int index) {
    if (index < 0 || index >= ImageCount()) return;
    const QRect r = CellRect(index);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls only enough to bring the whole cell in, with its border as margin; a cell already
    // fully in view leaves the scroll position alone.
    if (r.top() < 0)
        bar->setValue(bar->value() + r.top() - fVertBorder);
    else if (r.bottom() >= viewport()->height())
        bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1 + fVertBorder);
}

int TImageMView::IndexAt(QPoint pos) const {
    const auto [first, last] = VisibleRange();
    // Only visible cells can be under the pointer; the border gaps between cells give -1.
    for (int i = first; i < last; ++i)
        if (CellRect(i).contains(pos)) return i;
    return -1;
}

// ---- looks ----

void TImageMView::SetSelectionWidth(int width) {
    fSelectionWidth = std::max(width, 0);
    viewport()->update();
}

void TImageMView::SetSelectionColor(QColor color) {
    fSelectionColor = color;
    viewport()->update();
}

void TImageMView::SetTextBackground(QColor color) {
    fTextBackground = color;
    viewport()->update();
}

void TImageMView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().color(QPalette::Base));
    const auto [first, last] = VisibleRange();
    const int line = fontMetrics().height();
    const int pad = fSelectionWidth + 1;
    const QColor cellColour = palette().color(QPalette::Window);
    for (int i = first; i < last; ++i) {
        const QRect cell = CellRect(i);
        // Cells outside the repaint region are skipped, which keeps the one-cell updates from
        // Arrived cheap.
        if (!cell.intersects(event->rect())) continue;
        TEntry& e = fEntries[size_t(i)];
        p.fillRect(cell, cellColour);
        const QRect box = ThumbnailRect(i);
        const QRect topBand(box.left(), cell.top() + pad, box.width(), line);
        const QRect bottomBand(box.left(), box.bottom() + 1, box.width(), line);
        p.fillRect(topBand, fTextBackground);
        p.fillRect(bottomBand, fTextBackground);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(topBand, Qt::AlignCenter, e.TopText);
        p.drawText(bottomBand, Qt::AlignCenter,
                   fontMetrics().elidedText(e.BottomText, Qt::ElideMiddle, bottomBand.width()));
        // A failed entry shows the message even when a thumbnail is cached for its key.
        if (!e.Error.isEmpty()) {
            p.setPen(palette().color(QPalette::PlaceholderText));
            p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, kCannotBeRead);
        } else if (e.Checked) {
            if (const QImage* thumb = fCache.Find(e.Key)) {
                // Centred in the box: a 100x60 thumbnail in a 114x102 box at (3,19) is drawn at
                // (10,40).
                const QPoint at(box.left() + (box.width() - thumb->width()) / 2,
                                box.top() + (box.height() - thumb->height()) / 2);
                p.drawImage(at, *thumb);
            }
        }
        if (e.Selected && fSelectionWidth > 0) {
            QPen pen(fSelectionColor, fSelectionWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The pen is centred on the rectangle's edge, so the rect is inset by half the width;
            // even widths lose one more pixel at the right and bottom: width 4 gives adjusted(2,
            // 2, -3, -3).
            const int half = fSelectionWidth / 2;
            p.drawRect(cell.adjusted(half, half, -half - (fSelectionWidth % 2 == 0 ? 1 : 0),
                                     -half - (fSelectionWidth % 2 == 0 ? 1 : 0)));
        }
    }
}

void TImageMView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new width can change the column count and a new height the page, so range and requests are
    // redone.
    UpdateScrollBar();
    ScheduleRequest();
}

void TImageMView::scrollContentsBy(int, int) {
    // CellRect reads the offset from the scroll bar, so the whole viewport is repainted and the
    // pixel shift is ignored.
    viewport()->update();
    ScheduleRequest();
}

void TImageMView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Files may have changed while the grid was hidden.
    FolderChanged();
}

// ---- selection ----

void TImageMView::SetSelectedImage(int index) {
    for (TEntry& e : fEntries) e.Selected = false;
    // Any index out of range clears the selection; unlike UserSelect this emits no OnImageSelect.
    fSelected = index >= 0 && index < ImageCount() ? index : -1;
    fAnchor = fSelected;
    if (fSelected >= 0) {
        fEntries[size_t(fSelected)].Selected = true;
        EnsureVisible(fSelected);
    }
    viewport()->update();
}

QList<int> TImageMView::MultiSelectedImages() const {
    QList<int> list;
    for (int i = 0; i < ImageCount(); ++i)
        if (fEntries[size_t(i)].Selected) list << i;
    return list;
}

int TImageMView::MultiSelectedImagesCount() const {
    return int(std::count_if(fEntries.begin(), fEntries.end(), [](const TEntry& e) { return e.Selected; }));
}

void TImageMView::SelectAll() {
    for (TEntry& e : fEntries) e.Selected = true;
    // With no current item the first picture becomes current and the anchor for later Shift
    // clicks.
    if (fSelected < 0 && !fEntries.empty()) fSelected = fAnchor = 0;
    viewport()->update();
}

void TImageMView::DeselectAll() {
    for (TEntry& e : fEntries) e.Selected = false;
    fSelected = fAnchor = -1;
    viewport()->update();
}

void TImageMView::SelectRange(int from, int to) {
    if (from > to) std::swap(from, to);
    // Bounds are clipped to the list, so an anchor past the end selects only up to the last entry.
    for (int i = std::max(from, 0); i <= to && i < ImageCount(); ++i) fEntries[size_t(i)].Selected = true;
}

void TImageMView::UserSelect(int index, Qt::KeyboardModifiers modifiers) {
    if (index < 0 || index >= ImageCount()) return;
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
    // Shift extends from the anchor, adding to the selection when Ctrl is also down, and keeps the
    // anchor; Ctrl toggles one cell and a plain click selects one, both moving the anchor. Shift
    // without an anchor acts as Ctrl or a plain click.
    if (shift && fAnchor >= 0) {
        if (!ctrl)
            for (TEntry& e : fEntries) e.Selected = false;
        SelectRange(fAnchor, index);
    } else if (ctrl) {
        fEntries[size_t(index)].Selected = !fEntries[size_t(index)].Selected;
        fAnchor = index;
    } else {
        for (TEntry& e : fEntries) e.Selected = false;
        fEntries[size_t(index)].Selected = true;
        fAnchor = index;
    }
    fSelected = index;
    EnsureVisible(index);
    viewport()->update();
    // Emitted for every user selection, including a Ctrl click that deselects the cell.
    emit OnImageSelect(index);
}

void TImageMView::mousePressEvent(QMouseEvent* event) {
    // A click in a border gap gives -1, and UserSelect then leaves the selection as it is.
    const int index = IndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        UserSelect(index, event->modifiers());
    } else if (event->button() == Qt::RightButton && index >= 0 && !fEntries[size_t(index)].Selected) {
        // A right click on an unselected cell selects it for the pop-up menu's commands.
        UserSelect(index, Qt::NoModifier);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TImageMView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        emit OnSelectAll();
        return;
    }
    const int n = ImageCount();
    if (n == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int cols = Columns();
    // Page keys move by the rows that fit: a 600-pixel viewport with 144-pixel rows moves 4 rows.
    const int rowsPerPage = std::max(1, viewport()->height() / (fThumbHeight + fVertBorder));
    const int from = std::max(fSelected, 0);
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        to = from - 1;
        break;
    case Qt::Key_Right:
        to = from + 1;
        break;
    case Qt::Key_Up:
        to = from - cols;
        break;
    case Qt::Key_Down:
        to = from + cols;
        break;
    case Qt::Key_PageUp:
        // PageUp stops in the first row at the same column, PageDown at the last picture.
        to = std::max(from % cols, from - cols * rowsPerPage);
        break;
    case Qt::Key_PageDown:
        to = std::min(n - 1, from + cols * rowsPerPage);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = n - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // With nothing selected, any navigation key selects the first picture.
    if (fSelected < 0) to = 0;
    // Moves past either end are dropped, such as Left on the first picture or Down from the last
    // row.
    if (to < 0 || to >= n) return;
    // Only Shift is passed on, so Ctrl with an arrow key moves and selects like a plain arrow.
    UserSelect(to, event->modifiers() & Qt::ShiftModifier);
}

// ---- thumbnails ----

bool TImageMView::CheckEntry(TEntry& entry) {
    // An entry is looked at once until something clears Checked; the result tells RequestVisible
    // whether a look was taken.
    if (entry.Checked) return false;
    entry.Checked = true;
    TThumbnailKey key;
    key.Path = entry.FileName;
    key.Box = ThumbnailBox();
    struct stat st {};
    const bool regular =
        ::stat(QFile::encodeName(entry.FileName).constData(), &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        key.Size = st.st_size;
        // Path, box, size and nanosecond modification time together form the key, so a rewritten
        // file or a new thumbnail size does not match an older cached thumbnail.
        key.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    // An unchanged key keeps an earlier decoding error, so a file that failed is not decoded again
    // until its key changes.
    if (!(key == entry.Key)) {
        entry.Key = key;
        entry.Error.clear();
    }
    if (!regular) entry.Error = kCannotBeRead;
    return true;
}

TImageMView::TThumbState TImageMView::ThumbState(int index) {
    TEntry& e = fEntries[size_t(index)];
    CheckEntry(e);
    if (!e.Error.isEmpty()) return tsFailed;
    return fCache.Find(e.Key) ? tsReady : tsWaiting;
}

QImage TImageMView::Thumbnail(int index) {
    TEntry& e = fEntries[size_t(index)];
    CheckEntry(e);
    const QImage* thumb = e.Error.isEmpty() ? fCache.Find(e.Key) : nullptr;
    return thumb ? *thumb : QImage();
}

// Counts only pictures whose box is on screen, not cells whose text bands alone show; entries not
// yet looked at are looked at here.
int TImageMView::WaitingVisible() {
    const auto [first, last] = VisibleRange();
    int waiting = 0;
    for (int i = first; i < last; ++i)
        if (ThumbnailInView(i) && ThumbState(i) == tsWaiting) ++waiting;
    return waiting;
}

void TImageMView::ScheduleRequest() {
    if (!fRequestTimer.isActive()) fRequestTimer.start();
}

void TImageMView::RequestVisible() {
    const auto [first, last] = VisibleRange();
    const int n = ImageCount();
    const int cols = Columns();
    std::vector<TThumbnailKey> jobs;
    QSet<TThumbnailKey> queued;
    bool looked = false;
    // Failed entries, cached thumbnails and keys already queued in this pass are skipped, so two
    // entries for the same file cause one decode.
    auto consider = [&](int i) {
        TEntry& e = fEntries[size_t(i)];
        looked |= CheckEntry(e);
        if (!e.Error.isEmpty() || fCache.Find(e.Key) || queued.contains(e.Key)) return;
        queued.insert(e.Key);
        jobs.push_back(e.Key);
    };
    // The thumbnails on screen first, then the cells only their texts show of, the next screenful and the
    // row above, where the user goes next.
    for (int i = first; i < last; ++i)
        if (ThumbnailInView(i)) consider(i);
    for (int i = first; i < last; ++i) consider(i);
    // The look-ahead covers as many cells as are visible: a visible range of 8..20 adds 20..32.
    for (int i = last; i < std::min(n, last + (last - first)); ++i) consider(i);
    for (int i = std::max(0, first - cols); i < first; ++i) consider(i);
    // The loader gets the keys in the order built above.
    fLoader->SetQueue(std::move(jobs));
    // Cells just looked at may have their thumbnails in the cache already: no decoding will repaint them.
    if (looked) viewport()->update();
    // Folders are watched lazily, once after any AppendImage.
    if (fFoldersToWatch) WatchFolders();
}

void TImageMView::Arrived(const TThumbnailKey& key, const QImage& thumbnail, const QString& error) {
    fLoader->Received(key);
    // A null image is a failure and is never cached.
    if (!thumbnail.isNull()) fCache.Insert(key, thumbnail);
    for (int i = 0; i < ImageCount(); ++i) {
        TEntry& e = fEntries[size_t(i)];
        // Several entries can show the same file; unchecked ones are skipped because their key may
        // be out of date, and the next RequestVisible looks at them again.
        if (!(e.Key == key) || !e.Checked) continue;
        if (thumbnail.isNull()) e.Error = error.isEmpty() ? kCannotBeRead : error;
        viewport()->update(CellRect(i));
        emit OnThumbnailArrived(i);
    }
}

void TImageMView::WatchFolders() {
    fFoldersToWatch = false;
    const QStringList watched = fWatcher.directories();
    QSet<QString> folders(watched.begin(), watched.end());
    QStringList fresh;
    for (const TEntry& e : fEntries) {
        // Everything before the last '/', keeping at least one character, so "/a.jpg" watches "/".
        const QString folder =
            e.FileName.left(std::max<qsizetype>(e.FileName.lastIndexOf(QLatin1Char('/')), 1));
        if (!folders.contains(folder)) {
            folders.insert(folder);
            fresh << folder;
        }
    }
    // Only folders not yet watched are added; none are removed here, only in Clear.
    if (!fresh.isEmpty()) fWatcher.addPaths(fresh);
}

void TImageMView::UpdateImage(int index) {
    if (index < 0 || index >= ImageCount()) return;
    // Forces a fresh look at one file and requests at once instead of waiting for the timer.
    fEntries[size_t(index)].Checked = false;
    RequestVisible();
    viewport()->update(CellRect(index));
}

void TImageMView::FolderChanged() {
    // Every entry is to be looked at again; RequestVisible does this for those in and near view,
    // and the rest are looked at when they scroll in.
    for (TEntry& e : fEntries) e.Checked = false;
    RequestVisible();
    viewport()->update();
}
