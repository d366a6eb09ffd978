// frmMain on the real widgets (offscreen): start-up and login, the layout, the
// commands and the selection. Settings live in a temporary folder, the vault in a
// temporary program folder, and the machine facts come from a fake machine.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blowfish/clsBlowfish.h"
#include "common/Error.h"
#include "common/FileIo.h"
#include "core/Sealer.h"
#include "huffman/clsHuffman.h"
#include "machine/LinuxPlatform.h"
#include "tests/support/MemoryPlatform.h"
#include "tests/support/ScriptedToolkit.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"
#include "picture/PasswordRaster.h"
#include "window/frmMain.h"
#include "window/picture_panel/PicturePanel.h"

namespace mnemora {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedToolkit;

// SHA-256 of "305419896", the fingerprint of a machine with an empty BIOS
// version and volume serial 0x12345678 (sha256sum as the reference).
constexpr char kKeyA[] = "1d643a2085ed365b60e2250cc3acb0e3c0bbc648dd6841e6267861084dfbc47b";
// The access code is the first four characters of the machine key above, and a person types it at
// the login of any later start.
constexpr char kCodeA[] = "1d64";
// Serial 0xFFFFFFFF enters the fingerprint as "-1".
constexpr char kKeyB[] = "1bad6b8cf97131fceab8543e81f7757195fbb1d36b376ee994ad1cf17699c464";
// The access code for machine B is likewise the first four characters of its key, so it differs
// from machine A's code.
constexpr char kCodeB[] = "1bad";

// This is the text of the Stop box shown when Add meets a title that is already stored. The same
// text is also shown for an empty title.
constexpr char kAlreadyUsed[] = "Password with this description is already used";
// This is the text of the box shown when Change or Delete is pressed while no list row is
// selected.
constexpr char kSelectFirst[] = "Select a title in the list first.";
// How many characters the picture takes, as the message says it.
std::string TooLongForPicture() {
  // The limit comes from a fresh panel through MaxPasswordCharacters, so the expected message
  // follows the panel's real capacity instead of a number fixed in the test.
  PicturePanel panel;
  return "The password is too long for the picture: at most " + std::to_string(MaxPasswordCharacters(panel)) +
         " characters fit.";
}
// This is the text of the Stop box shown when Change would store an empty title. Add gives
// kAlreadyUsed for that case instead.
constexpr char kEmptyTitle[] = "The title cannot be empty: an entry without a title is no longer listed.";

// What the surface shows, read back on the raster's grid.
std::string GridOf(const PictureSurface& surface) {
  // The result holds one character per raster point, in the same order as RasterGridPoint numbers
  // them, so it compares directly with SamplePasswordRaster output.
  std::string raster;
  raster.reserve(kRasterLength);
  for (int k = 0; k < kRasterLength; ++k) {
    const TwipPoint p = RasterGridPoint(k);
    // A pixel value of 0 reads as '0' and anything else reads as '1'. A blank or wood-only surface
    // therefore reads as all '1', and every drawn dot gives a '0'.
    raster.push_back(surface.ReadPoint(p.X, p.Y) == 0 ? '0' : '1');
  }
  return raster;
}

// The raster a password samples to on a fresh panel of the same kind.
std::string SampleAlone(const std::string& password) {
  // A new panel is used so that nothing already drawn on the window's panel can affect the
  // expected sampling.
  PicturePanel panel;
  return SamplePasswordRaster(panel, password);
}

// "row 1" to "row N".
std::vector<std::string> NumberedRows(int count) {
  std::vector<std::string> rows;
  // Numbering starts at 1, so for a count of 3 the result is "row 1", "row 2", "row 3". A count of
  // 0 or less gives an empty list.
  for (int i = 1; i <= count; ++i) rows.push_back("row " + std::to_string(i));
  return rows;
}

// Each test gets its own temporary settings folder and program folder, so the first-run marker and
// the vault file never carry over from one test to the next.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An invalid temporary folder would point settings or the vault at an unknown place, so the
    // test stops at once.
    ASSERT_TRUE(settingsDir_.isValid());
    ASSERT_TRUE(programDir_.isValid());
    // This must run before any setting is read. Otherwise Marker, SetMarker and the window would
    // use the user's real settings instead of the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    // These serials match the two keys above: machine A gives kKeyA and machine B gives kKeyB, so
    // each machine has a known access code.
    machineA_.SetVolumeSerial(0x12345678u);
    machineB_.SetVolumeSerial(0xFFFFFFFFu);
  }

  fs::path Folder() const { return fs::path(programDir_.path().toStdString()); }
  fs::path VaultFile() const { return Folder() / "data.mn"; }
  std::string VaultBytes() const { return ReadFileBytes(VaultFile(), "test"); }
  // The write replaces the whole vault file with exactly these bytes, so tests can build damaged
  // or hand-made files.
  void Write(const std::string& bytes) const {
    std::ofstream(VaultFile(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  Vault StoredVault() const { return ReadExistingVault(VaultFile()); }

  // An empty marker means the first run. Any non-empty text, not only "1", means a later run that
  // asks for the code.
  static QString Marker() { return QtToolkit().GetSetting("Mnemora", "Pass", "Value"); }
  static void SetMarker(const QString& value) { QtToolkit().SaveSetting("Mnemora", "Pass", "Value", value); }

  // One start of the program; shown when start-up let it open.
  std::unique_ptr<frmMain> Start(ScriptedToolkit& toolkit, MachinePlatform& machine, bool* opened = nullptr) {
    // The callback that locates the vault counts its calls, so tests can prove the vault is looked
    // up only after a successful login.
    auto window = std::make_unique<frmMain>(
        [this] {
          ++vaultChosen_;
          return VaultFile();
        },
        toolkit, &machine);
    // Load runs the whole start-up, meaning the first-run boxes or the login. The window is shown
    // only when start-up succeeds, so a refused start leaves it hidden.
    const bool ok = window->Load();
    if (opened) *opened = ok;
    if (ok) window->show();
    return window;
  }

  // A later start on machine A over a vault holding these titles, each with the
  // picture of the password "pw".
  std::unique_ptr<frmMain> OpenOverTitles(const std::vector<std::string>& titles, ScriptedToolkit& login) {
    // Setting the marker makes this a later run, so the scripted answer kCodeA is used at the
    // login box.
    SetMarker("1");
    // The raster is sealed once and reused for every title, so all entries open to the picture of
    // "pw".
    const std::string sealed = Sealer(kKeyA).Seal(SampleAlone("pw"));
    Vault vault;
    for (const std::string& title : titles) vault.Entries.push_back(VaultEntry{title, sealed});
    SaveVault(VaultFile(), vault);
    login.answers = {kCodeA};
    auto w = Start(login, machineA_);
    // Pending events are processed so that the list lays out its rows before tests measure item
    // rectangles and scroll bars.
    QApplication::processEvents();
    return w;
  }

  // A window past a first run on machine A.
  std::unique_ptr<frmMain> Opened() {
    // firstRun_ has no scripted answers. That is enough because the first run shows only plain
    // message boxes and asks for no input.
    auto window = Start(firstRun_, machineA_);
    EXPECT_FALSE(window->Ended());
    return window;
  }

  // Types both texts, as a person would, and presses Add.
  static void Add(frmMain& w, const QString& title, const QString& password) {
    // Clearing first makes the typed text replace what the box held instead of adding to it.
    w.txtName->clear();
    QTest::keyClicks(w.txtName, title);
    w.txtPass->clear();
    QTest::keyClicks(w.txtPass, password);
    // The check confirms that the key simulation really produced this text. It can only type
    // ASCII, so other text must be set directly.
    ASSERT_EQ(w.txtName->text(), title);
    ASSERT_EQ(w.txtPass->text(), password);
    QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
  }

  static void Select(frmMain& w, int row) {
    QListWidgetItem* item = w.List1->item(row);
    ASSERT_NE(item, nullptr) << "row " << row;
    // Scrolling first matters because a click lands only on an item inside the viewport. Rows in
    // later columns would otherwise be missed.
    w.List1->scrollToItem(item);
    QTest::mouseClick(w.List1->viewport(), Qt::LeftButton, {}, w.List1->visualItemRect(item).center());
    // The assertion proves the click selected this row, so later checks do not run against an old
    // selection.
    ASSERT_TRUE(item->isSelected()) << "row " << row;
  }

  static QStringList Rows(const frmMain& w) {
    QStringList rows;
    for (int r = 0; r < w.List1->count(); ++r) rows << w.List1->item(r)->text();
    return rows;
  }

  // How often a window asked where the vault is: only after a successful login.
  int vaultChosen_ = 0;
  QTemporaryDir settingsDir_;
  QTemporaryDir programDir_;
  MemoryPlatform machineA_;
  MemoryPlatform machineB_;
  ScriptedToolkit firstRun_;
};

// ---- start-up and login ----

TEST_F(WindowTest, FirstRunShowsTheCodeTwiceAndOpensAnEmptyVault) {
  // The fresh settings folder holds no marker, so this start takes the first-run path.
  ASSERT_TRUE(Marker().isEmpty());
  bool opened = false;
  auto w = Start(firstRun_, machineA_, &opened);
  ASSERT_TRUE(opened);

  // The first run shows exactly two boxes and neither asks for input. Both carry the code derived
  // from machine A's key.
  ASSERT_EQ(firstRun_.shown.size(), 2u);
  const QString code = kCodeA;
  EXPECT_FALSE(firstRun_.shown[0].isInput);
  EXPECT_EQ(firstRun_.shown[0].text, "Your password for this program is '" + code +
                                         "'. Please save this info!!! This text is VERY CONFIDENCIAL");
  EXPECT_EQ(firstRun_.shown[1].text, "YOU PASS IS: '" + code + "'. SAVE IT PLEASE!!!");
  for (const auto& box : firstRun_.shown) {
    EXPECT_FALSE(box.isInput);
    EXPECT_EQ(box.title, "CONFIDENCIAL INFO");
    EXPECT_EQ(box.icon, MessageIcon::Warning);
  }
  // The marker is written after the first run, which makes the next start ask for the code.
  EXPECT_EQ(Marker(), "1");
  EXPECT_EQ(w->List1->count(), 0);
  ASSERT_TRUE(fs::exists(VaultFile()));
  // The first run creates the vault as an empty file of zero bytes.
  EXPECT_EQ(fs::file_size(VaultFile()), 0u);
  EXPECT_TRUE(w->isVisible());
}

TEST_F(WindowTest, LaterRunAcceptsTheCodeInAnyLetterCase) {
  SetMarker("1");
  struct Case {
    MemoryPlatform* machine;
    QString answer;
  };
  // Each machine has its own code, and the code is compared without regard to letter case,
  // including mixed case such as "1BaD".
  const Case cases[] = {
      {&machineA_, "1d64"}, {&machineA_, "1D64"}, {&machineB_, "1bad"}, {&machineB_, "1BAD"}, {&machineB_, "1BaD"},
  };
  for (const Case& c : cases) {
    ScriptedToolkit login;
    login.answers = {c.answer};
    bool opened = false;
    auto w = Start(login, *c.machine, &opened);
    EXPECT_TRUE(opened) << c.answer.toStdString();
    // A later run shows just one box, which is the masked input box, and no message before or
    // after it.
    ASSERT_EQ(login.shown.size(), 1u);
    EXPECT_TRUE(login.shown[0].isInput);
    EXPECT_EQ(login.shown[0].text, "Please insert you confidencial password:");
    EXPECT_EQ(login.shown[0].title, "Login");
    EXPECT_TRUE(login.shown[0].masked) << "what is typed stays hidden";
  }
  EXPECT_TRUE(fs::exists(VaultFile()));
  EXPECT_EQ(Marker(), "1");
}

TEST_F(WindowTest, WrongOrCancelledCodeEndsSilentlyWithoutTouchingTheVault) {
  struct Case {
    const char* name;
    const char* marker;
    std::vector<QString> answers;  // none: Cancel
  };
  // Only an exact match, apart from letter case, opens the program. Surrounding spaces, the other
  // machine's code and the whole key are all refused.
  const Case cases[] = {
      {"cancel", "1", {}},
      {"empty", "1", {QString()}},
      {"leading space", "1", {" 1d64"}},
      {"trailing space", "1", {"1d64 "}},
      {"another code", "1", {kCodeB}},
      {"the whole key", "1", {kKeyA}},
      {"any marker text counts as a later run", "yes", {"abcd"}},
  };
  for (const Case& c : cases) {
    SetMarker(c.marker);
    ScriptedToolkit login;
    login.answers.assign(c.answers.begin(), c.answers.end());
    // The flag starts true so the test can see that Start set it to false.
    bool opened = true;
    auto w = Start(login, machineA_, &opened);
    EXPECT_FALSE(opened) << c.name;
    EXPECT_TRUE(w->Ended()) << c.name;
    // Exit code 0 shows that a refused or cancelled login is treated as an ordinary end, not as an
    // error.
    EXPECT_EQ(w->ExitCode(), 0) << c.name;
    EXPECT_FALSE(w->isVisible()) << c.name;
    ASSERT_EQ(login.shown.size(), 1u) << c.name << ": only the input box";
    EXPECT_TRUE(login.shown[0].isInput) << c.name;
    // The vault file is never created, because the refusal happens before the vault is located.
    EXPECT_FALSE(fs::exists(VaultFile())) << c.name;
    EXPECT_EQ(vaultChosen_, 0) << c.name << ": nothing is looked up or created before the login";
    EXPECT_EQ(Marker(), c.marker) << c.name;
  }
}

TEST_F(WindowTest, VaultThatCannotBeOpenedEndsStartUpWithItsDescription) {
  // A folder at the vault's path makes opening the vault fail while everything before that step
  // succeeds.
  fs::create_directory(VaultFile());  // a folder where the file should be
  bool opened = true;
  auto w = Start(firstRun_, machineA_, &opened);
  EXPECT_FALSE(opened);
  EXPECT_EQ(w->ExitCode(), 1);
  // There are three boxes: the two first-run boxes, then the error. The first-run boxes come
  // before the vault is looked up.
  ASSERT_EQ(firstRun_.MessageCount(), 3);
  const auto& box = firstRun_.shown.back();
  EXPECT_EQ(box.icon, MessageIcon::Stop);
  EXPECT_EQ(box.title, "Mnemora");
  EXPECT_FALSE(box.text.isEmpty());
  EXPECT_TRUE(fs::is_directory(VaultFile()));
}

TEST_F(WindowTest, AFirmwareAttributeThatCannotBeReadEndsStartUpNamingTheFile) {
  // A folder stands where the BIOS version file should be: present, but unreadable.
  const fs::path dmi = Folder() / "dmi";
  // LinuxPlatform reads firmware attributes from files under this folder. A folder named like the
  // BIOS version file exists, but it cannot be read as a file.
  fs::create_directories(dmi / "bios_version");
  LinuxPlatform machine(dmi);
  bool opened = true;
  auto w = Start(firstRun_, machine, &opened);
  EXPECT_FALSE(opened);
  EXPECT_EQ(w->ExitCode(), 1);
  // Only the error box is shown, so no code is derived from a key that could not be built in full.
  ASSERT_EQ(firstRun_.MessageCount(), 1) << "no access code from a key that may be wrong";
  EXPECT_EQ(firstRun_.shown[0].icon, MessageIcon::Stop);
  EXPECT_TRUE(firstRun_.shown[0].text.contains(QString::fromStdString((dmi / "bios_version").string())))
      << firstRun_.shown[0].text.toStdString();
  // The failed first run leaves no marker and no vault, so the next start is a first run again.
  EXPECT_TRUE(Marker().isEmpty());
  EXPECT_FALSE(fs::exists(VaultFile()));
}

// ---- layout ----

TEST_F(WindowTest, LayoutFollowsTheTableInTwipsOverFifteen) {
  auto w = Opened();
  EXPECT_EQ(w->windowTitle(), "Mnemora by Velkor Software");
  // The client size is a fixed 434 by 218 pixels, and the equal minimum and maximum sizes keep it
  // from being resized.
  EXPECT_EQ(w->size(), QSize(434, 218));
  EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "fixed frame";
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(w->windowIcon().isNull());
  const QRect screen = w->screen()->availableGeometry();
  // A tolerance of one pixel allows for integer rounding when the window is centred on an
  // odd-sized screen area.
  EXPECT_NEAR(w->geometry().center().x(), screen.center().x(), 1) << "centred when first shown";
  EXPECT_NEAR(w->geometry().center().y(), screen.center().y(), 1);

  struct Control {
    const char* name;
    QWidget* widget;
    QRect twips;
    QString text;
  };
  const Control controls[] = {
      {"Label2", w->Label2, {120, 240, 495, 255}, "Title:"},
      {"txtName", w->txtName, {600, 240, 2175, 285}, ""},
      {"Label3", w->Label3, {2880, 240, 855, 255}, "Password:"},
      {"txtPass", w->txtPass, {3720, 240, 1815, 285}, ""},
      {"cmdAdd", w->cmdAdd, {5640, 240, 735, 315}, "Add"},
      {"List1", w->List1, {120, 720, 5415, 1395}, ""},
      {"cmdChange", w->cmdChange, {5640, 720, 735, 315}, "Change"},
      {"cmdDel", w->cmdDel, {5640, 1080, 735, 315}, "Delete"},
      {"cmdExit", w->cmdExit, {5640, 1800, 735, 315}, "Exit"},
      {"Label1", w->Label1, {120, 2280, 855, 255}, "Password:"},
      {"picPass", w->picPass, {120, 2520, 6255, 615}, ""},
  };
  for (const Control& c : controls) {
    const QRect& t = c.twips;
    // Each twip rectangle is divided by 15 with integer division. For txtName, {600, 240, 2175,
    // 285} gives the pixel rectangle (40, 16, 145, 19).
    EXPECT_EQ(c.widget->geometry(), QRect(t.x() / 15, t.y() / 15, t.width() / 15, t.height() / 15)) << c.name;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(c.widget)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(c.widget)) text = button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) text = edit->text();
    EXPECT_EQ(text, c.text) << c.name;
  }

  // The two text boxes and the list share this peach base colour.
  const QColor peach(255, 224, 192);
  for (QWidget* widget : {static_cast<QWidget*>(w->txtName), static_cast<QWidget*>(w->txtPass),
                          static_cast<QWidget*>(w->List1)}) {
    EXPECT_EQ(widget->palette().color(QPalette::Base), peach) << widget->metaObject()->className();
  }
  EXPECT_EQ(w->txtPass->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w->txtName->echoMode(), QLineEdit::Normal);

  // Tab order 0..7; labels take no focus.
  const std::vector<QWidget*> order = {w->txtName, w->txtPass, w->cmdAdd, w->List1,
                                       w->cmdChange, w->cmdDel, w->cmdExit, w->picPass};
  // Each tab stop's successor is found by walking the focus chain and skipping widgets with
  // NoFocus, such as the labels. The next stop must then be the following widget in the order.
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    QWidget* next = order[i]->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
    EXPECT_EQ(next, order[i + 1]) << "after tab stop " << i;
  }
  for (QLabel* label : {w->Label1, w->Label2, w->Label3}) EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
  // picPass must accept Tab focus, otherwise the last tab stop would be skipped.
  EXPECT_NE(w->picPass->focusPolicy() & Qt::TabFocus, 0);
}

TEST_F(WindowTest, ListFillsTwoColumnsTopToBottomThenScrollsSideways) {
  auto openWith = [&](int count, ScriptedToolkit& login) { return OpenOverTitles(NumberedRows(count), login); };
  // The count covers the leading items whose cell starts at x = 0, which is how many rows fit in
  // the first column.
  auto rowsInFirstColumn = [](const QListWidget& list) {
    int rows = 0;
    while (rows < list.count() && list.visualItemRect(list.item(rows)).left() == 0) ++rows;
    return rows;
  };

  ScriptedToolkit many;
  // Forty rows are more than two columns can hold, so the list needs its horizontal bar.
  auto w = openWith(40, many);
  QListWidget& list = *w->List1;
  ASSERT_EQ(list.count(), 40);
  EXPECT_EQ(list.item(0)->text(), "row 1");
  EXPECT_EQ(list.item(39)->text(), "row 40");
  EXPECT_TRUE(list.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(list.verticalScrollBar()->isVisible());
  const int perColumn = rowsInFirstColumn(list);
  // At least three rows per column are needed for the column geometry checks that follow to mean
  // anything.
  ASSERT_GE(perColumn, 3);
  const QRect second = list.visualItemRect(list.item(perColumn));
  EXPECT_EQ(second.top(), 0) << "the second column starts at the top";
  // The second column begins half a viewport width across, so exactly two columns share the list's
  // width.
  EXPECT_NEAR(second.left(), list.viewport()->width() / 2, 1) << "two columns across the list";
  EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);

  // Rows that fit in two full-height columns need no bar, and the bar costs no row.
  const int fullRows = (list.contentsRect().height() - 1) / list.gridSize().height();
  // With the bar shown, a column holds fewer rows than the full height allows. That gap is what
  // the exact-fit case below depends on.
  EXPECT_GT(fullRows, perColumn) << "this list is tall enough for the bar to cost a row";
  ScriptedToolkit exact;
  // Twice the full-height row count fills both columns exactly, so no bar appears and no row is
  // lost to it.
  auto w2 = openWith(2 * fullRows, exact);
  EXPECT_FALSE(w2->List1->horizontalScrollBar()->isVisible());
  EXPECT_EQ(rowsInFirstColumn(*w2->List1), fullRows);
  // The last item sits in the bottom row of the second column. With 5 rows of 17 pixels, its top
  // would be at 4 × 17 = 68.
  EXPECT_EQ(w2->List1->visualItemRect(w2->List1->item(2 * fullRows - 1)).top(),
            (fullRows - 1) * w2->List1->gridSize().height());

  // One row more overflows: the bar comes and the list scrolls sideways.
  ScriptedToolkit over;
  // One more row overflows the two columns. The bar returns and the columns go back to the shorter
  // height measured with the bar.
  auto w3 = openWith(2 * fullRows + 1, over);
  EXPECT_TRUE(w3->List1->horizontalScrollBar()->isVisible());
  EXPECT_EQ(rowsInFirstColumn(*w3->List1), perColumn);
}

TEST_F(WindowTest, ListScrollsSidewaysByWholeColumns) {
  ScriptedToolkit login;
  auto w = OpenOverTitles(NumberedRows(60), login);
  QListWidget& list = *w->List1;
  QScrollBar& bar = *list.horizontalScrollBar();
  ASSERT_TRUE(bar.isVisible());
  const int viewportWidth = list.viewport()->width();
  const int columnWidth = list.gridSize().width();
  int perColumn = 0;
  while (list.visualItemRect(list.item(perColumn)).left() == 0) ++perColumn;
  // This is a ceiling division. For example, 60 rows with 7 per column give (60 + 6) / 7 = 9
  // columns, the last one partly filled.
  const int columns = (list.count() + perColumn - 1) / perColumn;
  // At least four columns are needed so the bar has several positions to step through.
  ASSERT_GE(columns, 4);

  // Every row's text lies wholly inside the list or wholly outside it, and the
  // leftmost shown column starts at the list's left edge. (The list's inner width
  // is odd, so a pixel of the next column's empty margin may show at the right.)
  const int textMargin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
  auto expectWholeColumns = [&](const std::string& where) {
    int leftmost = -1;
    for (int row = 0; row < list.count(); ++row) {
      const QRect cell = list.visualItemRect(list.item(row));
      const QRect text = cell.adjusted(textMargin, 0, -textMargin, 0);
      // A row passes only if its text is fully inside the viewport or fully outside it. Text cut
      // by either edge fails the check.
      const bool inside = text.left() >= 0 && text.right() < viewportWidth;
      const bool outside = text.right() < 0 || text.left() >= viewportWidth;
      if (!inside && !outside) {
        ADD_FAILURE() << where << ": row " << row << " cut at " << cell.left() << ".." << cell.right();
        return;
      }
      // The first row whose text lies inside gives the left edge of the leftmost visible column.
      if (inside && leftmost < 0) leftmost = cell.left();
    }
    EXPECT_EQ(leftmost, 0) << where;
  };

  // Each step of the bar, by arrow, page or drag, shows whole columns.
  EXPECT_EQ(bar.maximum(), columns - 2) << "one position per column, the last two shown together";
  for (int value = bar.minimum(); value <= bar.maximum(); ++value) {
    bar.setValue(value);
    expectWholeColumns("bar at " + std::to_string(value));
    // At bar value v, the first item of column v sits at the left edge. For example, 7 rows per
    // column and v = 3 put item 21 at x = 0.
    EXPECT_EQ(list.visualItemRect(list.item(value * perColumn)).left(), 0) << "bar at " << value;
  }
  bar.setValue(0);
  bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(list.visualItemRect(list.item(perColumn)).left(), 0) << "one arrow step is one column";
  // After one arrow step, column 2 sits exactly one column width to the right.
  EXPECT_EQ(list.visualItemRect(list.item(2 * perColumn)).left(), columnWidth);
  bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  expectWholeColumns("after a page step");

  // The mouse wheel over the rows turns the list sideways, a whole column at least.
  bar.setValue(0);
  const QPoint over = list.viewport()->rect().center();
  // A vertical delta of -120 is one downward wheel notch. The list turns it into sideways
  // movement, not up-and-down movement.
  QWheelEvent notch(over, list.viewport()->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list.viewport(), &notch);
  EXPECT_GT(bar.value(), 0);
  expectWholeColumns("after a wheel notch");

  // Moving the selection with the keyboard scrolls whole columns too.
  bar.setValue(0);
  list.setFocus();
  list.setCurrentRow(0);
  // The End key moves to the last row, and the list must scroll so that row's column is shown
  // whole at the right.
  QTest::keyClick(&list, Qt::Key_End);
  ASSERT_EQ(list.currentRow(), list.count() - 1);
  expectWholeColumns("after End");
  EXPECT_LE(list.visualItemRect(list.item(list.count() - 1)).right(), viewportWidth - 1);
  QTest::keyClick(&list, Qt::Key_Home);
  expectWholeColumns("after Home");
  // The Home key returns to the first row and scrolls the bar back to 0.
  EXPECT_EQ(bar.value(), 0);
}

TEST_F(WindowTest, LongTitleShowsWholeAsTooltipAndFromItsStartWhenSelected) {
  auto w = Opened();
  QListWidget& list = *w->List1;
  const QString titles[] = {
      "mail",
      "The family's online banking account at the savings bank on the corner",
      // Greek, written as its UTF-8 bytes: "the bank account of the Papadopoulos family".
      QString::fromUtf8("\xCE\xBF \xCF\x84\xCF\x81\xCE\xB1\xCF\x80\xCE\xB5\xCE\xB6\xCE\xB9\xCE\xBA\xCF\x8C\xCF\x82 "
                        "\xCE\xBB\xCE\xBF\xCE\xB3\xCE\xB1\xCF\x81\xCE\xB9\xCE\xB1\xCF\x83\xCE\xBC\xCF\x8C\xCF\x82 "
                        "\xCF\x84\xE1\xBF\x86\xCF\x82 \xCE\xBF\xCE\xB9\xCE\xBA\xCE\xBF\xCE\xB3\xCE\xAD\xCE\xBD\xCE\xB5\xCE\xB9\xCE\xB1\xCF\x82 "
                        "\xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF\xCF\x85"),
  };
  for (const QString& title : titles) {
    // Set, not typed: the test's key simulation knows only ASCII.
    w->txtName->setText(title);
    w->txtPass->setText("pw");
    // Clicking Add with no title typed keeps the test free of key simulation for the non-ASCII
    // title.
    QTest::mouseClick(w->cmdAdd, Qt::LeftButton);
  }
  ASSERT_EQ(Rows(*w), QStringList(std::begin(titles), std::end(titles)));

  const QFontMetrics metrics = list.fontMetrics();
  for (int row = 0; row < list.count(); ++row) {
    QListWidgetItem* item = list.item(row);
    const QString& title = titles[row];
    const QRect rect = list.visualItemRect(item);
    // A title counts as long when its pixel width exceeds its cell's width.
    const bool long_ = metrics.horizontalAdvance(title) > rect.width();
    // This checks the test data itself: only "mail" fits its cell, so rows 1 and 2 exercise the
    // tooltip.
    EXPECT_EQ(long_, row > 0) << "row " << row << ": the test's titles are as long as meant";
    // Only a title that does not fit carries a tooltip, and the tooltip holds the whole title.
    EXPECT_EQ(item->toolTip(), long_ ? title : QString()) << "row " << row;
    // Hovering shows the tooltip, as a person would see it.
    QHelpEvent hover(QEvent::ToolTip, rect.center(), list.viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list.viewport(), &hover);
    EXPECT_EQ(QToolTip::isVisible(), long_) << "row " << row;
    if (long_) {
      EXPECT_EQ(QToolTip::text(), title) << "row " << row;
    }
    // The tooltip is hidden so the next row's check does not see a tooltip left from this one.
    QToolTip::hideText();
  }

  // A selected title fills the title box from its start, however long it is.
  for (int row = 0; row < list.count(); ++row) {
    // Putting other text in the box first proves that the selection, not an earlier state, filled
    // the title box.
    w->txtName->setText("something else");
    Select(*w, row);
    EXPECT_EQ(w->txtName->text(), titles[row]);
    // Cursor position 0 means the line edit scrolled to the title's start, not to its end.
    EXPECT_EQ(w->txtName->cursorPosition(), 0) << "row " << row;
    // The cursor, and so the visible part, is at the box's left edge.
    const QRect cursor = w->txtName->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Four pixels of slack allow for the line edit's frame and inner padding.
    EXPECT_LE(cursor.left(), w->txtName->contentsRect().left() + 4) << "row " << row;
  }
  // The long title must be wider than the box, otherwise the cursor check above proves nothing.
  EXPECT_GT(w->txtName->fontMetrics().horizontalAdvance(titles[1]), w->txtName->width())
      << "the long title does not fit the box";
}

// ---- Add ----

TEST_F(WindowTest, AddStoresTheSampledRasterSealedUnderTheMachineKey) {
  auto w = Opened();
  Add(*w, "mail", "Secret1");
  EXPECT_EQ(Rows(*w), QStringList{"mail"});
  // RowMap maps each list row to its entry number. The first entry added is entry 1.
  EXPECT_EQ(ListTitles(StoredVault()).RowMap, std::vector<std::int32_t>{1});
  EXPECT_TRUE(w->cmdAdd->isEnabled());

  const Vault stored = StoredVault();
  ASSERT_EQ(stored.LastIndex(), 1);
  EXPECT_EQ(stored.Entries[1].Title, "mail");
  const std::string& sealed = stored.Entries[1].SealedRaster;
  // The expected size is a fixed 7 + 4 bytes, then "mail" as 2 + 4, then the sealed raster as 2
  // plus its length. A 100-byte seal would give 119 bytes.
  EXPECT_EQ(fs::file_size(VaultFile()), 7u + 4u + (2u + 4u) + (2u + sealed.size()));

  // The surface still shows the print; the stored raster is exactly what it shows.
  const std::string shown = GridOf(*w->picPass);
  EXPECT_EQ(shown, SampleAlone("Secret1"));
  // The raster contains at least one '0', so the print drew dots rather than leaving the surface
  // bare.
  EXPECT_NE(shown.find('0'), std::string::npos);
  clsHuffman huffman;
  clsBlowfish blowfish;
  std::string copy = sealed;
  // Decrypting with the machine key and then Huffman-decoding must give back exactly the grid the
  // surface shows.
  EXPECT_EQ(huffman.DecodeString(blowfish.DecryptString(copy, kKeyA, false)), shown);
  EXPECT_TRUE(w->txtPass->text().isEmpty()) << "a saved password leaves its box, so it cannot go into another entry";
  EXPECT_EQ(w->txtName->text(), "mail") << "the title box keeps what it shows";
}

TEST_F(WindowTest, AddRefusesEmptyAndDuplicateTitlesOnly) {
  auto w = Opened();
  Add(*w, "Bank", "one");
  struct Case {
    const char* title;
    bool accepted;
  };
  // Only an exact byte match counts as a duplicate. Other letter case, whitespace-only titles and
  // a trailing space are accepted, and the empty title is refused.
  const Case cases[] = {
      {"", false}, {"Bank", false}, {"bank", true}, {"BANK", true}, {"   ", true}, {"Bank ", true},
  };
  for (const Case& c : cases) {
    // The file bytes are captured so the test can see whether this Add wrote anything at all.
    const std::string before = VaultBytes();
    const std::size_t shownBefore = firstRun_.shown.size();
    Add(*w, c.title, "pw");
    if (c.accepted) {
      EXPECT_NE(VaultBytes(), before) << '"' << c.title << '"';
      EXPECT_EQ(firstRun_.shown.size(), shownBefore) << c.title;
      EXPECT_EQ(Rows(*w).back(), c.title);
    } else {
      EXPECT_EQ(VaultBytes(), before) << '"' << c.title << '"';
      ASSERT_EQ(firstRun_.shown.size(), shownBefore + 1) << c.title;
      EXPECT_EQ(firstRun_.shown.back().text, kAlreadyUsed);
      EXPECT_EQ(firstRun_.shown.back().title, "Mnemora");
      EXPECT_EQ(firstRun_.shown.back().icon, MessageIcon::Stop);
    }
    EXPECT_FALSE(w->Ended());
  }
  // Accepted titles are appended in the order they were added, after "Bank".
  EXPECT_EQ(Rows(*w), (QStringList{"Bank", "bank", "BANK", "   ", "Bank "}));
}

TEST_F(WindowTest, DeletedTitleCanBeAddedAgainAtTheEnd) {
  auto w = Opened();
  Add(*w, "a", "1");
  Add(*w, "b", "2");
  Select(*w, 0);
  QTest::mouseClick(w->cmdDel, Qt::LeftButton);
  Add(*w, "a", "3");
  EXPECT_EQ(Rows(*w), (QStringList{"b", "a"}));
  // Deleting entry 1 leaves a tombstone. The re-added "a" becomes entry 3, so the rows map to
  // entries 2 and 3.
  EXPECT_EQ(ListTitles(StoredVault()).RowMap, (std::vector<std::int32_t>{2, 3}));
  const Vault stored = StoredVault();
  EXPECT_EQ(stored.LastIndex(), 3);
  // The tombstone keeps its slot with an empty title and an empty raster.
  EXPECT_TRUE(stored.Entries[1].Title.empty() && stored.Entries[1].SealedRaster.empty());
}

TEST_F(WindowTest, EmptyPasswordShowsAsBareWood) {
  auto w = Opened();
  Add(*w, "blank", "");
  // An empty password draws no dots, so every grid point reads '1'.
  EXPECT_EQ(GridOf(*w->picPass), std::string(kRasterLength, '1'));
  Select(*w, 0);
  EXPECT_EQ(GridOf(*w->picPass), std::string(kRasterLength, '1'));
  // Wood, not white: the bitmap is drawn.
  EXPECT_NE(w->picPass->ReadPoint(300, 300), 0xFFFFFF);
}

// ---- Change and Delete ----

TEST_F(WindowTest, ChangeAndDeleteActOnTheRowsOwnEntryPastTombstones) {
  auto w = Opened();
  // Titles t1 to t14 become entries 1 to 14, each with the password of the same number.
  for (int i = 1; i <= 14; ++i) Add(*w, QString("t%1").arg(i), QString("p%1").arg(i));
  // Tombstones before and between the listed entries: entries 1, 2 and 6.
  for (const QString title : {"t1", "t2", "t6"}) {
    // The row is found by title because every deletion shifts the rows that follow.
    Select(*w, static_cast<int>(Rows(*w).indexOf(title)));
    QTest::mouseClick(w->cmdDel, Qt::LeftButton);
  }
  // Row numbers no longer equal entry numbers. After the three tombstones, row 9 maps to entry 13.
  EXPECT_EQ(ListTitles(StoredVault()).RowMap, (std::vector<std::int32_t>{3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14}));

  // Row 9 (the tenth) shows entry 13: change it.
  Select(*w, 9);
  EXPECT_EQ(w->txtName->text(), "t13");
  const std::string before = VaultBytes();
  w->txtName->setText("renamed");
  w->txtPass->setText("NewPass");
  QTest::mouseClick(w->cmdChange, Qt::LeftButton);
  EXPECT_TRUE(w->cmdChange->isEnabled());
  // Only entry 13 changes. Its neighbours 12 and 14 keep their titles, which shows Change used the
  // mapped entry.
  Vault stored = StoredVault();
  EXPECT_EQ(stored.Entries[13].Title, "renamed");
  EXPECT_EQ(stored.Entries[12].Title, "t12");
  EXPECT_EQ(stored.Entries[14].Title, "t14");
  EXPECT_EQ(Rows(*w).at(9), "renamed");
  // A completed command clears the list selection.
  EXPECT_EQ(w->List1->selectedItems().size(), 0) << "nothing selected after a command";
  Select(*w, 9);
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("NewPass"));

  // Row 10, the last, shows entry 14: delete it.
  Select(*w, 10);
  QTest::mouseClick(w->cmdDel, Qt::LeftButton);
  stored = StoredVault();
  // Deleting does not shrink the vault. The last index stays 14 and that record becomes a
  // tombstone.
  EXPECT_EQ(stored.LastIndex(), 14) << "the record stays as a tombstone";
  EXPECT_TRUE(stored.Entries[14].Title.empty());
  EXPECT_TRUE(stored.Entries[14].SealedRaster.empty());
  EXPECT_EQ(stored.Entries[13].Title, "renamed");
  // After the delete, the last row maps to entry 13.
  EXPECT_EQ(ListTitles(StoredVault()).RowMap.back(), 13);
  EXPECT_EQ(w->List1->count(), 10);
  EXPECT_NE(before, VaultBytes());
}

TEST_F(WindowTest, TwoRowsWithTheSameTitle) {
  auto w = Opened();
  Add(*w, "a", "First");
  Add(*w, "b", "Second");
  Select(*w, 1);
  w->txtName->setText("a");
  w->txtPass->setText("Third");
  // Change does not refuse a title that another entry already has, so both rows read "a".
  QTest::mouseClick(w->cmdChange, Qt::LeftButton);
  ASSERT_EQ(Rows(*w), (QStringList{"a", "a"}));
  EXPECT_EQ(ListTitles(StoredVault()).RowMap, (std::vector<std::int32_t>{1, 2}));

  // Each row shows its own entry.
  Select(*w, 0);
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("First"));
  Select(*w, 1);
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("Third"));

  // Change on the second row acts on entry 2.
  Select(*w, 1);
  w->txtPass->setText("Fourth");
  QTest::mouseClick(w->cmdChange, Qt::LeftButton);
  // value_or("") makes a seal that fails to open compare unequal to the expected raster instead of
  // stopping the test.
  auto unseal = [](const std::string& sealed) { return Sealer(kKeyA).Open(sealed).value_or(""); };
  Vault stored = StoredVault();
  EXPECT_EQ(unseal(stored.Entries[1].SealedRaster), SampleAlone("First"));
  EXPECT_EQ(unseal(stored.Entries[2].SealedRaster), SampleAlone("Fourth"));

  // Delete on the second row blanks entry 2 only.
  Select(*w, 1);
  // Rows are told apart by their entry numbers, so deleting row 1 blanks entry 2 and leaves entry
  // 1 alone.
  QTest::mouseClick(w->cmdDel, Qt::LeftButton);
  stored = StoredVault();
  EXPECT_EQ(stored.Entries[1].Title, "a");
  EXPECT_TRUE(stored.Entries[2].Title.empty());
  EXPECT_EQ(Rows(*w), QStringList{"a"});
}

TEST_F(WindowTest, TooLongPasswordsAndAnEmptyTitleForChangeAreRefusedAndTheTypedTextStays) {
  const QString tooLong = "ThisIsAVeryLongPassword1234567890XYZ";
  const struct {
    const char* name;
    bool change;  // Change on the selected row, or Add
    QString title;
    QString password;
    std::string message;
  } cases[] = {
      {"Add, too long", false, "bank", tooLong, TooLongForPicture()},
      {"Add, far too long", false, "bank", QString(300, 'W'), TooLongForPicture()},
      {"Change, too long", true, "renamed", tooLong, TooLongForPicture()},
      {"Change to an empty title", true, "", "Short", kEmptyTitle},
  };
  for (const auto& c : cases) {
    ScriptedToolkit login;
    // A fresh window over a one-title vault for each case keeps the cases from affecting one
    // another.
    auto w = OpenOverTitles({"mail"}, login);
    ASSERT_FALSE(w->Ended()) << c.name;
    if (c.change) Select(*w, 0);
    w->txtName->setText(c.title);
    w->txtPass->setText(c.password);
    QPushButton* button = c.change ? w->cmdChange : w->cmdAdd;
    const std::string before = VaultBytes();
    // The picture is captured so the test can show a refused command draws nothing.
    const std::string picture = GridOf(*w->picPass);
    const std::size_t shown = login.shown.size();
    QTest::mouseClick(button, Qt::LeftButton);

    ASSERT_EQ(login.shown.size(), shown + 1) << c.name;
    EXPECT_EQ(login.shown.back().text.toStdString(), c.message) << c.name;
    EXPECT_EQ(login.shown.back().title, "Mnemora") << c.name;
    EXPECT_EQ(login.shown.back().icon, MessageIcon::Stop) << c.name;
    EXPECT_EQ(VaultBytes(), before) << c.name << ": the vault is unchanged";
    EXPECT_EQ(Rows(*w), QStringList{"mail"}) << c.name;
    EXPECT_EQ(GridOf(*w->picPass), picture) << c.name << ": nothing printed";
    EXPECT_EQ(w->txtName->text(), c.title) << c.name;
    EXPECT_EQ(w->txtPass->text(), c.password) << c.name << ": the typed password stays to be shortened";
    // A refused Change keeps its row selected, while a refused Add had nothing selected to begin
    // with.
    EXPECT_EQ(w->List1->selectedItems().size(), c.change ? 1 : 0) << c.name << ": the selection stays";
    EXPECT_TRUE(button->isEnabled()) << c.name;
    EXPECT_FALSE(w->Ended()) << c.name;

    // Put right, the same command goes through at once.
    if (c.title.isEmpty()) w->txtName->setText("renamed");
    w->txtPass->setText("Short");
    QTest::mouseClick(button, Qt::LeftButton);
    // No new box appears, so the corrected command went through on the first press.
    EXPECT_EQ(login.shown.size(), shown + 1) << c.name;
    // Add appends "bank", while Change renames the only row.
    EXPECT_EQ(Rows(*w), c.change ? QStringList{"renamed"} : (QStringList{"mail", "bank"})) << c.name;
    Select(*w, c.change ? 0 : 1);
    EXPECT_EQ(GridOf(*w->picPass), SampleAlone("Short")) << c.name;
  }
}

TEST_F(WindowTest, ChangeWithAnEmptyPasswordBoxRenamesOnly) {
  auto w = Opened();
  Add(*w, "x", "1");
  // Add clears the password box, so the Change below runs with an empty password.
  EXPECT_TRUE(w->txtPass->text().isEmpty());
  Add(*w, "y", "2");
  Select(*w, 0);
  w->txtName->setText("x renamed");
  QTest::mouseClick(w->cmdChange, Qt::LeftButton);
  EXPECT_EQ(Rows(*w), (QStringList{"x renamed", "y"}));
  Select(*w, 0);
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("1")) << "the stored picture stays";
  // No box beyond the first-run pair appears, so renaming without a password is not an error.
  EXPECT_EQ(firstRun_.MessageCount(), 2) << "only the first-run boxes";
}

TEST_F(WindowTest, APasswordThePictureCannotDrawIsRefusedAndStays) {
  auto w = Opened();
  const QString password = QString::fromUtf8("\u30D1\u30B9\u30EF\u30FC\u30C9");
  w->txtName->setText("jp");
  w->txtPass->setText(password);
  QTest::mouseClick(w->cmdAdd, Qt::LeftButton);
  ASSERT_EQ(firstRun_.MessageCount(), 3);
  EXPECT_EQ(firstRun_.shown.back().icon, MessageIcon::Stop);
  // The message names the first character that cannot be drawn, together with its code point.
  EXPECT_TRUE(firstRun_.shown.back().text.contains(QString::fromUtf8("'\u30D1' (U+30D1)")))
      << firstRun_.shown.back().text.toStdString();
  EXPECT_EQ(w->txtPass->text(), password);
  EXPECT_EQ(w->List1->count(), 0);
  // The vault is still the zero-byte file from the first run.
  EXPECT_EQ(VaultBytes(), "") << "nothing stored";
  EXPECT_FALSE(w->Ended());
}

TEST_F(WindowTest, ABusyVaultIsToldAndTheSamePressGoesThroughOnceItIsFree) {
  auto w = Opened();
  Add(*w, "kept", "pw");
  {
    // Another program holds the vault past the window's wait.
    const FileLock held(Folder() / "data.mn.lock", std::chrono::milliseconds(0), "test", "busy");
    w->txtName->setText("new");
    w->txtPass->setText("secret");
    QTest::mouseClick(w->cmdAdd, Qt::LeftButton);
    ASSERT_EQ(firstRun_.MessageCount(), 3);
    // A busy vault gives a Warning rather than a Stop, and the window stays open.
    EXPECT_EQ(firstRun_.shown.back().icon, MessageIcon::Warning);
    EXPECT_TRUE(firstRun_.shown.back().text.contains("try again in a moment")) << firstRun_.shown.back().text.toStdString();
    EXPECT_FALSE(w->Ended());
    EXPECT_EQ(w->txtPass->text(), "secret");
    EXPECT_EQ(Rows(*w), QStringList{"kept"});
    EXPECT_TRUE(w->cmdAdd->isEnabled());
  }
  // The lock was released when the block ended. The boxes still hold the same texts, so the same
  // press now succeeds.
  QTest::mouseClick(w->cmdAdd, Qt::LeftButton);
  EXPECT_EQ(Rows(*w), (QStringList{"kept", "new"}));
  EXPECT_TRUE(w->txtPass->text().isEmpty());
}

TEST_F(WindowTest, AStaleRowChangesNothingAndTheListIsRefilled) {
  auto first = Opened();
  Add(*first, "one", "1");
  Add(*first, "two", "2");
  ScriptedToolkit login;
  login.answers = {kCodeA};
  // A second window opens the same vault, so the first window's list goes stale after the delete.
  auto second = Start(login, machineA_);
  Select(*second, 0);
  QTest::mouseClick(second->cmdDel, Qt::LeftButton);
  // The file after the delete is the reference: the first window's Change must not alter it.
  const std::string afterDelete = VaultBytes();

  // The first window still lists "one": changing it must not bring it back.
  Select(*first, 0);
  first->txtPass->setText("new");
  QTest::mouseClick(first->cmdChange, Qt::LeftButton);
  EXPECT_TRUE(firstRun_.shown.back().text.startsWith("The entry was changed or deleted by another window"))
      << firstRun_.shown.back().text.toStdString();
  // The stale Change writes nothing, so "one" stays deleted.
  EXPECT_TRUE(VaultBytes() == afterDelete);
  // The first window reloads its list from the file and now shows only "two".
  EXPECT_EQ(Rows(*first), QStringList{"two"});
  EXPECT_EQ(first->txtPass->text(), "new");
  EXPECT_FALSE(first->Ended());
}

TEST_F(WindowTest, ChangeAndDeleteWithNothingSelectedLeaveTheVaultAlone) {
  struct Case {
    const char* name;
    int entries;
  };
  for (const Case c : {Case{"empty list", 0}, Case{"rows but none selected", 3}}) {
    // Removing the temporary folder and recreating it starts each case with no vault. The empty
    // marker then makes the start a first run.
    programDir_.remove();
    fs::create_directories(Folder());
    ScriptedToolkit toolkit;
    SetMarker("");
    auto w = Start(toolkit, machineA_);
    for (int i = 0; i < c.entries; ++i) Add(*w, QString("e%1").arg(i), "pw");
    const std::string before = VaultBytes();
    for (QPushButton* button : {w->cmdChange, w->cmdDel}) {
      // Text in the title box shows that Change ignores it when no row is selected.
      w->txtName->setText("new title");
      const std::size_t shown = toolkit.shown.size();
      QTest::mouseClick(button, Qt::LeftButton);
      ASSERT_EQ(toolkit.shown.size(), shown + 1) << c.name;
      EXPECT_EQ(toolkit.shown.back().text, kSelectFirst) << c.name;
      EXPECT_EQ(toolkit.shown.back().title, "Mnemora");
      EXPECT_EQ(VaultBytes(), before) << c.name;
      EXPECT_EQ(w->List1->count(), c.entries);
      EXPECT_TRUE(button->isEnabled());
      EXPECT_FALSE(w->Ended());
    }
  }
}

// ---- selection and errors ----

TEST_F(WindowTest, SelectionDrawsTheRasterAndWritesNothing) {
  auto w = Opened();
  Add(*w, "one", "Alpha");
  Add(*w, "two", "Beta");
  const std::string before = VaultBytes();
  // The write time is checked as well as the bytes, since a rewrite with identical contents would
  // still change it.
  const auto modified = fs::last_write_time(VaultFile());
  w->txtPass->setText("typed");
  Select(*w, 0);
  EXPECT_EQ(w->txtName->text(), "one");
  // Selecting a row draws its picture and never fills the password box, so typed text stays.
  EXPECT_EQ(w->txtPass->text(), "typed") << "a stored password is only ever a picture";
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("Alpha"));
  Select(*w, 1);
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("Beta"));
  EXPECT_EQ(VaultBytes(), before);
  EXPECT_EQ(fs::last_write_time(VaultFile()), modified);
}

TEST_F(WindowTest, EntriesSealedUnderAnotherKeyAreToldAndTheProgramGoesOn) {
  {
    auto w = Opened();
    Add(*w, "foreign", "Secret");
  }
  const std::string before = VaultBytes();
  // The same file on a machine whose volume serial differs.
  ScriptedToolkit other;
  // Upper case is used here to show the code is accepted regardless of case on machine B as well.
  other.answers = {QString(kCodeB).toUpper()};
  bool opened = false;
  auto w = Start(other, machineB_, &opened);
  ASSERT_TRUE(opened);
  ASSERT_EQ(Rows(*w), QStringList{"foreign"});
  // Start-up says once that nothing opens under this key, and where the way out is.
  ASSERT_EQ(other.MessageCount(), 1);
  EXPECT_TRUE(other.shown.back().text.contains("None of the entries")) << other.shown.back().text.toStdString();
  EXPECT_TRUE(other.shown.back().text.contains("Moving to a new machine, or after a firmware update"));

  Select(*w, 0);
  ASSERT_EQ(other.MessageCount(), 2);
  EXPECT_TRUE(other.shown.back().text.startsWith("This entry was sealed under another machine key"))
      << other.shown.back().text.toStdString();
  EXPECT_EQ(other.shown.back().icon, MessageIcon::Warning);
  // A foreign entry draws no dots, so the whole grid reads '1'.
  EXPECT_EQ(GridOf(*w->picPass), std::string(kRasterLength, '1')) << "no dots";
  // The surface is left white, unlike an empty password, which draws the wood background.
  EXPECT_EQ(w->picPass->ReadPoint(300, 300), static_cast<std::int32_t>(kColorWhite)) << "blank, not wood";
  EXPECT_FALSE(w->Ended());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(VaultBytes(), before);

  // An entry added under this key opens; the other still says why it does not.
  Add(*w, "local", "Mine");
  Select(*w, 1);
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("Mine"));
  // Selecting an entry sealed under this machine's key adds no message.
  EXPECT_EQ(other.MessageCount(), 2);
}

TEST_F(WindowTest, ErrorDuringACommandEndsWithItsDescriptionAndKeepsTheFile) {
  auto w = Opened();
  Add(*w, "kept", "pw");
  const std::string before = VaultBytes();
  // The file turns into something that cannot be read between two commands.
  fs::rename(VaultFile(), Folder() / "saved.mn");
  fs::create_directory(VaultFile());
  bool addDisabledDuringError = false;
  // The hook runs while the error box is up and records whether Add was disabled at that moment.
  firstRun_.onShow = [&](const testing::ShownDialog&) { addDisabledDuringError = !w->cmdAdd->isEnabled(); };
  Add(*w, "new", "pw");
  EXPECT_TRUE(addDisabledDuringError) << "the command's own button is off while it runs";
  // Only the running command's own button is disabled.
  EXPECT_TRUE(w->cmdChange->isEnabled());
  EXPECT_EQ(firstRun_.shown.back().icon, MessageIcon::Stop);
  EXPECT_FALSE(firstRun_.shown.back().text.isEmpty());
  EXPECT_TRUE(w->Ended());
  EXPECT_EQ(w->ExitCode(), 1);
  // The moved file keeps exactly the bytes from before the failing command.
  EXPECT_EQ(ReadFileBytes(Folder() / "saved.mn", "test"), before);
  // A handler after the end does nothing.
  const std::size_t shown = firstRun_.shown.size();
  // Once the window has ended, Change shows no box and does nothing.
  QTest::mouseClick(w->cmdChange, Qt::LeftButton);
  EXPECT_EQ(firstRun_.shown.size(), shown);
}

TEST_F(WindowTest, ExitClosesWithoutWriting) {
  auto w = Opened();
  Add(*w, "x", "y");
  const std::string before = VaultBytes();
  QTest::mouseClick(w->cmdExit, Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(w->Ended());
  EXPECT_EQ(w->ExitCode(), 0);
  EXPECT_EQ(VaultBytes(), before);
}

TEST_F(WindowTest, PasswordAddedInOneStartIsShownInTheNext) {
  std::string sampled;
  {
    auto w = Opened();
    Add(*w, "mail", "Tr0ub4dor&3");
    // The grid is read before the window goes away at the end of the block.
    sampled = GridOf(*w->picPass);
  }
  // The password drew at least one dot, so the comparison after the restart is meaningful.
  ASSERT_NE(sampled.find('0'), std::string::npos);
  ScriptedToolkit login;
  login.answers = {kCodeA};
  bool opened = false;
  auto w = Start(login, machineA_, &opened);
  ASSERT_TRUE(opened);
  ASSERT_EQ(Rows(*w), QStringList{"mail"});
  Select(*w, 0);
  EXPECT_EQ(GridOf(*w->picPass), sampled);
  EXPECT_FALSE(w->Ended());
}

// ---- safe keeping ----

// A sealed entry as the window makes it, for vault files written by hand.
std::string SealedUnderA(const std::string& password) { return Sealer(kKeyA).Seal(SampleAlone(password)); }

TEST_F(WindowTest, TitlesThatAreNotUtf8KeepTheirBytesAndDrawTheirOwnPicture) {
  // Two titles that both show as U+FFFD, written by another program.
  Vault foreign;
  // Neither byte is valid UTF-8 on its own, so both titles show as the same replacement character.
  foreign.Entries.push_back({"\xFF", SealedUnderA("First")});
  foreign.Entries.push_back({"\xFE", SealedUnderA("Second")});
  SaveVault(VaultFile(), foreign);
  auto w = Opened();
  ASSERT_EQ(Rows(*w), (QStringList{QString(QChar(0xFFFD)), QString(QChar(0xFFFD))}));
  Select(*w, 1);
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("Second"));
  Select(*w, 0);
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("First"));

  // Change with the title as the selection left it keeps the stored bytes.
  Select(*w, 1);
  w->txtPass->setText("Third");
  QTest::mouseClick(w->cmdChange, Qt::LeftButton);
  EXPECT_EQ(StoredVault().Entries[2].Title, "\xFE");
  Select(*w, 1);
  EXPECT_EQ(GridOf(*w->picPass), SampleAlone("Third"));
  EXPECT_EQ(firstRun_.MessageCount(), 2) << "only the first-run boxes";
}

TEST_F(WindowTest, ACutShortVaultIsKeptAsADamagedCopyAndTheUserIsTold) {
  Vault whole;
  whole.Entries.push_back({"mail", SealedUnderA("Alpha")});
  whole.Entries.push_back({"bank", SealedUnderA("Beta")});
  // The namespace is written out because the fixture's own VaultBytes() method would otherwise
  // hide this free function.
  const std::string full = ::mnemora::VaultBytes(whole, "x");
  // The file ends inside the second title.
  const std::string cut = full.substr(0, full.size() - (2 + whole.Entries[2].SealedRaster.size()) - 2);
  Write(cut);
  auto w = Opened();
  // Loading keeps every entry read in full before the cut, so "mail" is listed.
  EXPECT_EQ(Rows(*w), QStringList{"mail"});
  Add(*w, "shop", "Gamma");
  // The warning comes with the first save, after the two first-run boxes, not at start-up.
  ASSERT_EQ(firstRun_.MessageCount(), 3);
  const auto& box = firstRun_.shown.back();
  EXPECT_EQ(box.icon, MessageIcon::Warning);
  EXPECT_TRUE(box.text.contains("cut short")) << box.text.toStdString();
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(Folder())) {
    // rfind with position 0 tests whether the file name starts with the damaged-copy prefix.
    if (entry.path().filename().string().rfind("data.mn.damaged-", 0) == 0) copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(box.text.contains(QString::fromStdString(copies[0].string()))) << box.text.toStdString();
  // The damaged copy keeps the cut bytes unchanged.
  EXPECT_EQ(ReadFileBytes(copies[0], "test"), cut);
  EXPECT_EQ(Rows(*w), (QStringList{"mail", "shop"}));
  EXPECT_FALSE(w->Ended());
}

TEST_F(WindowTest, TwoWindowsOnOneVaultKeepEachOthersEntriesAndTitles) {
  auto first = Opened();
  ScriptedToolkit login;
  login.answers = {kCodeA};
  auto second = Start(login, machineA_);
  ASSERT_FALSE(second->Ended());
  Add(*first, "mail", "Alpha");
  Add(*second, "bank", "Beta");
  // The second window has not seen "mail" yet: the rule is checked on the fresh load.
  Add(*second, "mail", "Gamma");
  ASSERT_EQ(login.MessageCount(), 1);
  EXPECT_EQ(login.shown.back().text, kAlreadyUsed);
  // The refused Add also refills this window's list with the first window's entry.
  EXPECT_EQ(Rows(*second), (QStringList{"mail", "bank"}));
  std::vector<std::string> titles;
  for (const auto& entry : StoredVault().Entries) titles.push_back(entry.Title);
  // The stored titles begin with an empty one, so entry 1 is "mail" and entry 2 is "bank". No
  // third entry was written.
  EXPECT_EQ(titles, (std::vector<std::string>{"", "mail", "bank"}));
  Select(*second, 0);
  EXPECT_EQ(GridOf(*second->picPass), SampleAlone("Alpha"));
}

TEST_F(WindowTest, EverySaveKeepsThePreviousFileAsBackup) {
  auto w = Opened();
  Add(*w, "one", "Alpha");
  const std::string afterOne = VaultBytes();
  Add(*w, "two", "Beta");
  // The backup holds the file as it was before the second save.
  EXPECT_EQ(ReadFileBytes(Folder() / "data.mn.bak", "test"), afterOne);
}

TEST_F(WindowTest, AMarkerThatCannotBeSavedIsToldAndTheProgramGoesOn) {
  // A file stands where the settings folder would be created.
  QTemporaryDir blocked;
  ASSERT_TRUE(blocked.isValid());
  // A plain file with the settings folder's name stops that folder from being created, so saving
  // the marker fails.
  QFile blocker(blocked.path() + "/Mnemora");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked.path());
  bool opened = false;
  auto w = Start(firstRun_, machineA_, &opened);
  EXPECT_TRUE(opened);
  // The third box is the warning about the marker, after the two first-run boxes.
  ASSERT_EQ(firstRun_.MessageCount(), 3);
  EXPECT_EQ(firstRun_.shown[2].icon, MessageIcon::Warning);
  EXPECT_TRUE(firstRun_.shown[2].text.contains("shown again at the next start")) << firstRun_.shown[2].text.toStdString();
  // Start-up still succeeds, and the window stays open.
  EXPECT_FALSE(w->Ended());
}

}  // namespace
}  // namespace mnemora
