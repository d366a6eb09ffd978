#include "window/frmMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <utility>

#include "window/QtPictures.h"
#include "window/WindowPlacement.h"
#include "window/picture_panel/PicturePanel.h"

namespace mnemora {

namespace {

constexpr std::uint32_t kPeach = 0x00C0E0FF;  // 0x00BBGGRR


// Clears a text's characters in place before it is freed.
void Wipe(QString& secret) {
  secret.fill(QChar(u'\0'));
  secret.clear();
}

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

frmMain::frmMain(std::function<std::filesystem::path()> chooseVaultFile, WindowToolkit& toolkit,
                 MachinePlatform* platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      toolkit_(toolkit),
      settings_(toolkit),
      presenter_(*this, settings_, platform, std::move(chooseVaultFile)) {
  BuildLayout();
}

frmMain::~frmMain() = default;

QFont frmMain::WindowFont() {
  // A small font of our own, so that the texts fit the places the layout gives
  // them whatever the desktop's default is.
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSizeF(8.25);
  return font;
}

void frmMain::BuildLayout() {
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowIcon(QIcon(QString::fromUtf8(kWindowIconResource)));
  setFixedSize(TwipsToPixels(6510), TwipsToPixels(3270));
  setFont(WindowFont());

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

  connect(cmdAdd, &QPushButton::clicked, this, [this] { presenter_.Add(); });
  connect(cmdChange, &QPushButton::clicked, this, [this] { presenter_.Change(); });
  connect(cmdDel, &QPushButton::clicked, this, [this] { presenter_.Delete(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { close(); });
  connect(List1, &QListWidget::itemSelectionChanged, this, [this] { presenter_.Select(); });
}

void frmMain::showEvent(QShowEvent* event) {
  if (!centred_) {
    centred_ = true;
    CentreOnScreen(*this);
  }
  QWidget::showEvent(event);
}

void frmMain::closeEvent(QCloseEvent* event) {
  // Closed by its frame or by Exit: nothing to save, every command has saved already.
  if (!presenter_.Ended()) presenter_.Exit();
  QWidget::closeEvent(event);
}

std::string frmMain::TitleText() const { return txtName->text().toStdString(); }

void frmMain::SetTitleText(const std::string& text) {
  txtName->setText(QString::fromStdString(text));
  // Setting a text leaves the cursor at its end, which would scroll a long title
  // to its end; a selected title is shown from its start.
  txtName->setCursorPosition(0);
}

std::string frmMain::PasswordText() const { return txtPass->text().toStdString(); }

void frmMain::ClearPasswordText() { txtPass->clear(); }

void frmMain::SetRows(const std::vector<std::string>& titles) {
  const QSignalBlocker blocker(List1);
  List1->clear();
  QStringList rows;
  rows.reserve(static_cast<qsizetype>(titles.size()));
  for (const std::string& title : titles) rows.push_back(QString::fromStdString(title));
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
  // Shaping every title costs start-up dearly; only one that might not fit is measured.
  const QFontMetrics metrics = List1->fontMetrics();
  const int surelyFitting = textRoom / std::max(1, metrics.maxWidth());
  for (int row = 0; row < List1->count(); ++row) {
    QListWidgetItem* item = List1->item(row);
    if (item->text().size() > surelyFitting && metrics.horizontalAdvance(item->text()) > textRoom) {
      item->setToolTip(item->text());
    }
  }
  List1->setCurrentRow(-1, QItemSelectionModel::Clear);
}

int frmMain::SelectedRow() const {
  const QList<QListWidgetItem*> selected = List1->selectedItems();
  return selected.isEmpty() ? -1 : List1->row(selected.front());
}

std::string frmMain::RowText(int row) const {
  const QListWidgetItem* item = List1->item(row);
  return item ? item->text().toStdString() : std::string();
}

void frmMain::SetCommandEnabled(KeeperCommand command, bool enabled) {
  switch (command) {
    case KeeperCommand::Add:
      cmdAdd->setEnabled(enabled);
      break;
    case KeeperCommand::Change:
      cmdChange->setEnabled(enabled);
      break;
    case KeeperCommand::Delete:
      cmdDel->setEnabled(enabled);
      break;
  }
}

PictureSurface& frmMain::Picture() { return *picPass; }

QWidget* frmMain::DialogParent() { return isVisible() ? this : nullptr; }

void frmMain::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  toolkit_.ShowMessageBox(DialogParent(), QString::fromStdString(text), QString::fromStdString(title), icon);
}

std::string frmMain::AskText(const std::string& prompt, const std::string& title, bool masked) {
  QString answer = toolkit_.ShowInputBox(DialogParent(), QString::fromStdString(prompt),
                                         QString::fromStdString(title), masked);
  std::string text = answer.toStdString();
  Wipe(answer);
  return text;
}

bool frmMain::AskYesNo(const std::string& text, const std::string& title) {
  return toolkit_.AskYesNo(DialogParent(), QString::fromStdString(text), QString::fromStdString(title));
}

void frmMain::Close(int exitCode) {
  hide();
  QCoreApplication::exit(exitCode);
}

std::string frmMain::ToolkitSettings::Get(const std::string& application, const std::string& section,
                                          const std::string& key) {
  return toolkit_.GetSetting(QString::fromStdString(application), QString::fromStdString(section),
                             QString::fromStdString(key))
      .toStdString();
}

bool frmMain::ToolkitSettings::Save(const std::string& application, const std::string& section,
                                    const std::string& key, const std::string& value) {
  return toolkit_.SaveSetting(QString::fromStdString(application), QString::fromStdString(section),
                              QString::fromStdString(key), QString::fromStdString(value));
}

}  // namespace mnemora
