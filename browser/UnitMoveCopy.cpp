// The move/copy dialog.
#include "browser/UnitMoveCopy.h"

#include <QDir>
#include <QFileInfo>

#include "browser/FileOperations.h"
#include "show/MainWindowLink.h"
#include "ui_TFormMoveCopy.h"
#include "widgets/HelpPages.h"
#include "widgets/StandardDialogs.h"

void ShowFolderInTree(QTreeView* tree, QFileSystemModel* model, TDriveCombo* drives, const QString& folder) {
    const QModelIndex index = model->index(folder);
    if (!index.isValid()) return;
    {
        const QSignalBlocker block(drives);
        drives->SetDriveOf(folder);
    }
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        tree->expand(parent);
    tree->setCurrentIndex(index);
    tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

TFormMoveCopy::TFormMoveCopy(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormMoveCopy>()) {
    ui->setupUi(this);
    Label1 = ui->Label1;
    LabeledEdit1 = ui->LabeledEdit1;
    PageControl1 = ui->PageControl1;
    JvDriveCombo1 = ui->JvDriveCombo1;
    DirectoryTreeView1 = ui->DirectoryTreeView1;
    ListBoxHistory = ui->ListBoxHistory;
    BtnOk = ui->BtnOk;
    BitBtn2 = ui->BitBtn2;
    BitBtn1 = ui->BitBtn1;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Label1->setTextFormat(Qt::PlainText);
    HistoryFileName = ::HistoryFileName();

    DirectoryModel = new QFileSystemModel(this);
    DirectoryModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    DirectoryModel->setRootPath(QStringLiteral("/"));
    DirectoryTreeView1->setModel(DirectoryModel);
    for (int column = 1; column < DirectoryModel->columnCount(); ++column)
        DirectoryTreeView1->hideColumn(column);
    // The model reads folders in the background and may lose the chosen row while it sorts the rows that
    // arrive: the chosen folder is chosen again, quietly, until the user picks another one.
    connect(DirectoryModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        const QString under = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        if (fChosenFolder.isEmpty() || (fChosenFolder != path && !fChosenFolder.startsWith(under))) return;
        // A row the user picked that is still chosen stays where it is, not moved under the pointer.
        if (fPickedInTree && DirectoryModel->filePath(DirectoryTreeView1->currentIndex()) == fChosenFolder)
            return;
        ++fTreeGuard;
        ShowTreeFolder(fChosenFolder);
        --fTreeGuard;
    });
    connect(DirectoryTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (fTreeGuard == 0) DirectoryTreeView1Change();
    });
    connect(JvDriveCombo1, &TDriveCombo::DriveChanged, this, [this](const QString& mount) {
        ShowTreeFolder(mount);
        // Chosen by the program in a tree still loading: kept in view as its rows arrive.
        fPickedInTree = false;
    });
    // Clicks and Return only: the list choosing its first row by itself when it is shown must not replace
    // a folder picked in the tree.
    connect(ListBoxHistory, &QListWidget::itemClicked, this, [this] { ListBoxHistoryClick(); });
    connect(ListBoxHistory, &QListWidget::itemActivated, this, [this] { ListBoxHistoryClick(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    FormCreate();
}

TFormMoveCopy::~TFormMoveCopy() = default;

void TFormMoveCopy::FormCreate() {
    QString error;
    fHistoryReadable = ReadHistory(HistoryFileName, fHistoryRead, &error);
    ListBoxHistory->addItems(fHistoryRead);
    // The tree starts at the last target when it still exists, else at home with no folder chosen yet.
    const bool lastExists = !fHistoryRead.isEmpty() && QFileInfo(fHistoryRead.first()).isDir();
    ++fTreeGuard;
    ShowTreeFolder(lastExists ? fHistoryRead.first() : QDir::homePath());
    --fTreeGuard;
    // The history's own text, so taking it again does not add a second spelling of the same folder.
    if (lastExists) LabeledEdit1->setText(fHistoryRead.first());
    LabeledEdit1->setFocus();
    LabeledEdit1->selectAll();
}

void TFormMoveCopy::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only now has the tree its size to bring the folder into view.
    DirectoryTreeView1->scrollTo(DirectoryTreeView1->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TFormMoveCopy::ShowTreeFolder(const QString& folder) {
    fChosenFolder = folder;
    fPickedInTree = false;
    ShowFolderInTree(DirectoryTreeView1, DirectoryModel, JvDriveCombo1, folder);
}

void TFormMoveCopy::DirectoryTreeView1Change() {
    const QModelIndex current = DirectoryTreeView1->currentIndex();
    if (!current.isValid()) return;
    fChosenFolder = DirectoryModel->filePath(current);
    fPickedInTree = true;
    LabeledEdit1->setText(fChosenFolder);
}

void TFormMoveCopy::ListBoxHistoryClick() {
    if (const QListWidgetItem* item = ListBoxHistory->currentItem()) LabeledEdit1->setText(item->text());
}

void TFormMoveCopy::BitBtn1Click() {
    OpenHelpTopic(QStringLiteral("moveandcopy.htm"));
}

void TFormMoveCopy::BtnOkClick() {
    const QString folder = LabeledEdit1->text();
    if (const QString problem = TargetFolderProblem(folder); !problem.isEmpty()) {
        ShowModalMessage(this, QMessageBox::Warning, MainWindowTitle(), problem);
        LabeledEdit1->setFocus();
        return;
    }
    if (ListBoxHistory->findItems(folder, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        ListBoxHistory->insertItem(0, folder);
    accept();
}

QString TFormMoveCopy::TargetFolder() const {
    const QString folder = LabeledEdit1->text();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool TFormMoveCopy::SaveHistory(QString* error) {
    QStringList history;
    for (int i = 0; i < ListBoxHistory->count(); ++i) history << ListBoxHistory->item(i)->text();
    if (!fHistoryReadable || history == fHistoryRead) return true;
    return WriteHistory(HistoryFileName, history, error);
}
