#include "window/frmMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>

#include <exception>
#include <new>
#include <utility>

#include "common/Error.h"
#include "common/Secrets.h"
#include "core/MachineKey.h"
#include "machine/MachinePlatform.h"
#include "resources/Resources.h"
#include "picture/PasswordRaster.h"
#include "window/WindowPlacement.h"
#include "window/surface/PicturePanel.h"

namespace mnemora {

namespace {

constexpr std::uint32_t kPeach = 0x00C0E0FF;  // 0x00BBGGRR

// The longest title whose UTF-8 form still fits the vault's 16-bit length field:
// a UTF-16 code unit takes at most three bytes.
constexpr int kTitleMaxUnits = static_cast<int>((kVaultFieldLimit - 1) / 3);

const QString kSourceWindow = QStringLiteral("frmMain");

const QString kPasswordTooWide =
    QStringLiteral("The password is too long for the picture: only the part that fits would be kept.");
const QString kTitleEmpty =
    QStringLiteral("The title cannot be empty: an entry without a title is no longer listed.");

// Clears a text's characters in place before it is freed.
void Wipe(QString& secret) {
  secret.fill(QChar(u'\0'));
  secret.clear();
}

const Vault kNoVault{};

QColor FromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

void SetBackColor(QWidget* widget, std::uint32_t bgr) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, FromBgr(bgr));
  widget->setPalette(palette);
}

// Twips become device-independent pixels at the one fixed rate the picture uses
// too; Qt scales those on high-density screens.
void Place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

}  // namespace

// Every handler runs inside this edge: no exception reaches Qt's event loop.
template <class Body>
void frmMain::Guarded(Body&& body) noexcept {
  if (ended_) return;
  try {
    body();
  } catch (const Error& error) {
    QString description = QString::fromStdString(error.Description());
    if (description.isEmpty()) description = QStringLiteral("Error %1").arg(error.Number());
    EndWithError(description);
  } catch (const std::bad_alloc&) {
    EndWithError(QStringLiteral("Out of memory"));
  } catch (const std::exception& error) {
    EndWithError(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    EndWithError(QStringLiteral("Unexpected error"));
  }
}

frmMain::frmMain(std::filesystem::path vaultFolder, WindowToolkit& toolkit, MachinePlatform* platform,
                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      vaultFile_(vaultFolder / kVaultFileName),
      toolkit_(toolkit),
      platform_(platform) {
  BuildLayout();
}

frmMain::~frmMain() = default;

void frmMain::BuildLayout() {
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowIcon(QIcon(QString::fromUtf8(kWindowIconResource)));
  setFixedSize(TwipsToPixels(6510), TwipsToPixels(3270));
  // A small font of our own, so that the texts fit the places the layout gives
  // them whatever the desktop's default is.
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSizeF(8.25);
  setFont(font);

  Label2 = new QLabel(QStringLiteral("Title:"), this);
  Place(Label2, 120, 240, 495, 255);
  txtName = new QLineEdit(this);
  Place(txtName, 600, 240, 2175, 285);
  SetBackColor(txtName, kPeach);
  txtName->setMaxLength(kTitleMaxUnits);

  Label3 = new QLabel(QStringLiteral("Password:"), this);
  Place(Label3, 2880, 240, 855, 255);
  txtPass = new QLineEdit(this);
  Place(txtPass, 3720, 240, 1815, 285);
  SetBackColor(txtPass, kPeach);
  // What is typed stays hidden; the picture shows the password after Add and Change.
  txtPass->setEchoMode(QLineEdit::Password);

  cmdAdd = new QPushButton(QStringLiteral("Add"), this);
  Place(cmdAdd, 5640, 240, 735, 315);

  List1 = new QListWidget(this);
  Place(List1, 120, 720, 5415, 1395);
  SetBackColor(List1, kPeach);
  List1->setSelectionMode(QAbstractItemView::SingleSelection);
  List1->setSortingEnabled(false);
  // Two columns: the rows fill the first from top to bottom, then the second, and
  // the list scrolls sideways.
  List1->setViewMode(QListView::ListMode);
  List1->setFlow(QListView::TopToBottom);
  List1->setWrapping(true);
  List1->setResizeMode(QListView::Adjust);
  List1->setUniformItemSizes(true);
  List1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Sideways by whole columns, so that no column is ever shown cut in two; a title
  // too long for its column ends in an ellipsis and shows whole as its tooltip.
  List1->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  List1->setTextElideMode(Qt::ElideRight);
  {
    const int columnWidth = (List1->width() - 2 * List1->frameWidth()) / 2;
    const int rowHeight = List1->fontMetrics().height() + 1;
    List1->setGridSize(QSize(columnWidth, rowHeight));
  }

  cmdChange = new QPushButton(QStringLiteral("Change"), this);
  Place(cmdChange, 5640, 720, 735, 315);
  cmdDel = new QPushButton(QStringLiteral("Delete"), this);
  Place(cmdDel, 5640, 1080, 735, 315);
  cmdExit = new QPushButton(QStringLiteral("Exit"), this);
  Place(cmdExit, 5640, 1800, 735, 315);

  Label1 = new QLabel(QStringLiteral("Password:"), this);
  Place(Label1, 120, 2280, 855, 255);
  picPass = new PicturePanel(this);
  Place(picPass, 120, 2520, 6255, 615);
  picPass->setFocusPolicy(Qt::TabFocus);

  for (QLabel* label : {Label1, Label2, Label3}) label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QPushButton* button : {cmdAdd, cmdChange, cmdDel, cmdExit}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  QWidget::setTabOrder(txtName, txtPass);
  QWidget::setTabOrder(txtPass, cmdAdd);
  QWidget::setTabOrder(cmdAdd, List1);
  QWidget::setTabOrder(List1, cmdChange);
  QWidget::setTabOrder(cmdChange, cmdDel);
  QWidget::setTabOrder(cmdDel, cmdExit);
  QWidget::setTabOrder(cmdExit, picPass);

  connect(cmdAdd, &QPushButton::clicked, this, [this] { Guarded([this] { cmdAdd_Click(); }); });
  connect(cmdChange, &QPushButton::clicked, this, [this] { Guarded([this] { cmdChange_Click(); }); });
  connect(cmdDel, &QPushButton::clicked, this, [this] { Guarded([this] { cmdDel_Click(); }); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { Guarded([this] { cmdExit_Click(); }); });
  connect(List1, &QListWidget::itemSelectionChanged, this, [this] { Guarded([this] { List1_Click(); }); });
  // Setting a text leaves the cursor at its end, which scrolls a long title to its
  // end; a selected title is shown from its start.
  connect(List1, &QListWidget::itemSelectionChanged, txtName, [this] { txtName->setCursorPosition(0); });
}

bool frmMain::Load() {
  Guarded([this] { StartUp(); });
  return !ended_;
}

void frmMain::StartUp() {
  machineKey_ = DeriveMachineKey(platform_ ? *platform_ : SystemPlatform());
  keeper_ = std::make_unique<Keeper>(vaultFile_, machineKey_);
  const QString code = QString::fromStdString(AccessCode(machineKey_));

  // The window is still hidden: the dialogs stand on their own.
  const QString marker = toolkit_.GetSetting(kMarkerApplication, kMarkerSection, kMarkerKey);
  if (marker.isEmpty()) {
    const QString title = QStringLiteral("CONFIDENCIAL INFO");
    toolkit_.ShowMessageBox(nullptr,
                            QStringLiteral("Your password for this program is '") + code +
                                QStringLiteral("'. Please save this info!!! This text is VERY CONFIDENCIAL"),
                            title, MessageIcon::Warning);
    toolkit_.ShowMessageBox(nullptr, QStringLiteral("YOU PASS IS: '") + code + QStringLiteral("'. SAVE IT PLEASE!!!"),
                            title, MessageIcon::Warning);
    if (!toolkit_.SaveSetting(kMarkerApplication, kMarkerSection, kMarkerKey, QStringLiteral("1"))) {
      // The program goes on; the user only has to know why the code comes again.
      toolkit_.ShowMessageBox(nullptr,
                              QStringLiteral("The settings folder cannot be written, so the program cannot note that "
                                             "the access code has been shown: it will be shown again at the next start."),
                              kProgramTitle, MessageIcon::Warning);
    }
  } else {
    QString answer = toolkit_.ShowInputBox(nullptr, QStringLiteral("Please insert you confidencial password:"),
                                           QStringLiteral("Login"), true);
    // Letter case does not matter; spaces do. Cancel answers "", which never matches.
    QString typed = answer.toLower();
    const bool refused = typed != code.toLower();
    Wipe(typed);
    Wipe(answer);
    if (refused) {
      EndProgram(0);
      return;
    }
  }

  keeper_->Load();
  FillList();
  ApplyCaptionButtons();
}

void frmMain::ApplyCaptionButtons() {
  // The fixed frame gains the minimize box it is declared with, and no maximize box.
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
}

void frmMain::showEvent(QShowEvent* event) {
  if (!centred_) {
    centred_ = true;
    CentreOnScreen(*this);
  }
  QWidget::showEvent(event);
}

void frmMain::closeEvent(QCloseEvent* event) {
  // Nothing to save: every command has saved already.
  ended_ = true;
  QWidget::closeEvent(event);
}

const Vault& frmMain::VaultState() const { return keeper_ ? keeper_->State() : kNoVault; }

bool frmMain::IsTitleFree(const std::string& title) const { return keeper_ && keeper_->IsTitleFree(title); }

std::string frmMain::ReadEntryRaster(const std::string& title) { return keeper_->ReadEntryRaster(title); }

void frmMain::cmdAdd_Click() {
  const std::string title = txtName->text().toStdString();
  if (!IsTitleFree(title)) {
    ShowTitleTaken();
    return;
  }
  // An error ends the program, so the button is only enabled again on success.
  cmdAdd->setEnabled(false);
  std::string password = TypedPassword();
  const CommandOutcome outcome = keeper_->Add(title, password, *picPass);
  Wipe(password);
  cmdAdd->setEnabled(true);
  // Refused before anything was read or written: the texts and the selection stay for another try.
  if (outcome.passwordTooWide) {
    ShowRefusal(kPasswordTooWide);
    return;
  }
  AfterCommand(outcome);
  // Another window took the title since this one last loaded.
  if (outcome.titleTaken) ShowTitleTaken();
}

void frmMain::cmdChange_Click() {
  if (!RequireSelection()) return;
  const int row = SelectedRow();
  // A title left as the selection put it keeps its stored bytes, UTF-8 or not.
  const std::string title =
      txtName->text() == List1->item(row)->text() ? RowTitle(row) : txtName->text().toStdString();
  const std::int32_t index = EntryOfRow(row);
  cmdChange->setEnabled(false);
  std::string password = TypedPassword();
  const CommandOutcome outcome = keeper_->Change(index, title, password, *picPass);
  Wipe(password);
  cmdChange->setEnabled(true);
  if (outcome.titleEmpty || outcome.passwordTooWide) {
    ShowRefusal(outcome.titleEmpty ? kTitleEmpty : kPasswordTooWide);
    return;
  }
  AfterCommand(outcome);
}

void frmMain::cmdDel_Click() {
  if (!RequireSelection()) return;
  const std::int32_t index = EntryOfRow(SelectedRow());
  cmdDel->setEnabled(false);
  AfterCommand(keeper_->Delete(index));
  cmdDel->setEnabled(true);
}

void frmMain::cmdExit_Click() { close(); }

void frmMain::List1_Click() {
  const int row = SelectedRow();
  if (row < 0) return;
  txtName->setText(List1->item(row)->text());
  // The entry is found by the row's stored bytes, not by its text turned back into bytes.
  std::string raster = ReadEntryRaster(RowTitle(row));
  DrawPasswordRaster(*picPass, raster);
  Wipe(raster);
}

void frmMain::AfterCommand(const CommandOutcome& outcome) {
  FillList();
  if (!outcome.damagedCopy.empty()) {
    toolkit_.ShowMessageBox(this,
                            QStringLiteral("The vault file was cut short, so the entries past the cut could not be "
                                           "read. Its original bytes are kept in '%1'.")
                                .arg(QString::fromStdString(outcome.damagedCopy.string())),
                            kProgramTitle, MessageIcon::Warning);
  }
}

std::string frmMain::RowTitle(int row) const {
  // The vault in memory is the one the list was filled from: the row's entry holds the bytes.
  return VaultState().Entries[static_cast<std::size_t>(EntryOfRow(row))].Title;
}

void frmMain::ShowTitleTaken() { ShowRefusal(QStringLiteral("Password with this description is already used")); }

void frmMain::ShowRefusal(const QString& text) { toolkit_.ShowMessageBox(this, text, kProgramTitle, MessageIcon::Stop); }

void frmMain::FillList() {
  const TitleList list = keeper_->Titles();
  {
    const QSignalBlocker blocker(List1);
    List1->clear();
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(list.Titles.size()));
    for (const std::string& title : list.Titles) rows.push_back(QString::fromStdString(title));
    // Left to itself the list lays its columns out as if the bar were there,
    // which costs every column a row; decide the bar from the row count instead.
    // (A row fits when its cell ends before the last pixel row, as the list counts.)
    const int rowsWithoutBar = (List1->contentsRect().height() - 1) / List1->gridSize().height();
    List1->setHorizontalScrollBarPolicy(rows.size() > 2 * rowsWithoutBar ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAlwaysOff);
    List1->addItems(rows);
    // The room the list leaves a row's text: its column less the text's margins.
    const int textMargin = List1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, List1) + 1;
    const int textRoom = List1->gridSize().width() - 2 * textMargin;
    for (int row = 0; row < List1->count(); ++row) {
      QListWidgetItem* item = List1->item(row);
      if (List1->fontMetrics().horizontalAdvance(item->text()) > textRoom) item->setToolTip(item->text());
    }
    List1->setCurrentRow(-1, QItemSelectionModel::Clear);
  }
  rowMap_ = list.RowMap;
}

int frmMain::SelectedRow() const {
  const QList<QListWidgetItem*> selected = List1->selectedItems();
  return selected.isEmpty() ? -1 : List1->row(selected.front());
}

std::int32_t frmMain::EntryOfRow(int row) const {
  const std::int32_t index =
      row >= 0 && static_cast<std::size_t>(row) < rowMap_.size() ? rowMap_[static_cast<std::size_t>(row)] : -1;
  // The file may have been cut short by someone else since the list was filled.
  if (index < 1 || static_cast<std::size_t>(index) >= VaultState().Entries.size()) {
    throw Error(kErrSubscriptOutOfRange, kSourceWindow.toStdString(),
                "The vault file no longer holds the entry of the selected row.");
  }
  return index;
}

bool frmMain::RequireSelection() {
  if (SelectedRow() >= 0) return true;
  toolkit_.ShowMessageBox(this, QStringLiteral("Select a title in the list first."), kProgramTitle,
                          MessageIcon::Warning);
  return false;
}

std::string frmMain::TypedPassword() const { return txtPass->text().toStdString(); }

void frmMain::EndWithError(const QString& description) noexcept {
  // Mark the end first, so that nothing the message box lets through runs a handler.
  ended_ = true;
  exitCode_ = 1;
  try {
    toolkit_.ShowMessageBox(isVisible() ? this : nullptr, description, kProgramTitle, MessageIcon::Stop);
  } catch (...) {
  }
  EndProgram(1);
}

void frmMain::EndProgram(int exitCode) noexcept {
  ended_ = true;
  exitCode_ = exitCode;
  hide();
  QCoreApplication::exit(exitCode);
}

}  // namespace mnemora
