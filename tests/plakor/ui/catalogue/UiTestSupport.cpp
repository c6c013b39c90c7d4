/*
 * Helpers that drive the catalogue UI as an operator would, with clicks aimed at where items are
 * drawn and typing sent as key events. Window puts the catalogue dock on the left, the channel
 * dock on the right and the editor in the centre, shows them, and waits until the window is
 * exposed so events land on mapped widgets. A modal dialog runs its own event loop and blocks the
 * code that opened it, so AnswerNextModal, PickFileInNextDialog and MessagesDuring watch
 * QApplication::activeModalWidget from a polling QTimer that fires inside that loop.
 * AnswerNextModal and PickFileInNextDialog must be called before the action that opens the dialog.
 */
#include "tests/plakor/ui/catalogue/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/CPlakorView.h"

namespace plakor::ui::test {
namespace {

// Poll interval shared by every modal watcher in this file.
constexpr int kPollMs = 10;
// The same bound covers both waiting for the dialog to appear and waiting for it to close after
// the answer.
constexpr int kModalBoundMs = 10000;  // only to catch a dialog that never came

}  // namespace

// Every line gets CR LF, the last one included; for example {"a","b"} gives "a\r\nb\r\n", and an
// empty list gives an empty string.
std::string IniText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

void WritePicture(const std::string& path) {
  if (path.ends_with(".gif")) {  // Qt reads GIF but cannot write it: a 1x1 GIF89a
    // The explicit length of 43 is needed because the bytes contain NULs, and a plain C string
    // would stop at the first one.
    WriteFile(path, std::string_view("GIF89a\x01\x00\x01\x00\x80\x00\x00\x28\x78\xC8\xFF\xFF\xFF"
                                     "\x21\xF9\x04\x00\x00\x00\x00\x00\x2C\x00\x00\x00\x00\x01\x00"
                                     "\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                                     43));
    return;
  }
  // For every other name, QImage::save chooses the format from the file suffix; a suffix Qt cannot
  // write fails the assertion.
  QImage image(32, 24, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  ASSERT_TRUE(image.save(QString::fromStdString(path))) << path;
}

std::string ChannelList(const std::vector<std::string>& records) {
  // Fixed header lines come before the records, and "@end#" closes the list.
  std::string text = "IPTV multicast IP List\r\n@freq:200#\r\n@version:3#\r\n@index:1#\r\n";
  for (const auto& record : records) text += record + "\r\n";
  return text + "@end#\r\n";
}

// Both docks are children of main_, so they go away with the main window.
Window::Window(const testsupport::TempDir& dir) : main_(std::make_unique<QMainWindow>()) {
  auto* catalogueDock = new QDockWidget(QStringLiteral("Advertise Type"), main_.get());
  auto* channelDock = new QDockWidget(QStringLiteral("Program List"), main_.get());
  main_->addDockWidget(Qt::LeftDockWidgetArea, catalogueDock);
  main_->addDockWidget(Qt::RightDockWidgetArea, channelDock);
  widgets_ = InstallCatalogueWidgets(QString::fromStdString(dir.Path()), catalogueDock, channelDock,
                                     main_.get());
  main_->setCentralWidget(widgets_.editor);
  main_->resize(1000, 640);
  main_->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
}

// Defined out of line, where QMainWindow is a complete type, which the unique_ptr destructor
// needs; the header only forward-declares it.
Window::~Window() = default;

AdConfigFile ConfigIn(const testsupport::TempDir& dir) {
  AdConfigFile config;
  config.SetFileName(dir.File(AdConfigFile::kFileName));
  return config;
}

// scrollToItem comes first because an item scrolled out of view has a visual rect outside the
// viewport, and the click would miss it.
void LeftClick(QTreeWidget* tree, QTreeWidgetItem* item) {
  tree->scrollToItem(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Press and release let the tree react to the button as it would to a real right-click. The
// context-menu event is then sent by hand, carrying both the viewport and the global position,
// with its reason chosen by fromKeyboard.
void RightClick(QTreeWidget* tree, QTreeWidgetItem* item, bool fromKeyboard) {
  tree->scrollToItem(item);
  const QPoint pos = tree->visualItemRect(item).center();
  QTest::mousePress(tree->viewport(), Qt::RightButton, {}, pos);
  QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, pos);
  QContextMenuEvent request(fromKeyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, pos,
                            tree->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(tree->viewport(), &request);
}

// Fails at once when the popup is not shown, instead of clicking a menu that is not there.
void ClickMenuItem(QMenu* menu, QAction* action) {
  ASSERT_TRUE(menu->isVisible());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Builds the style option an item view uses for a row with a check indicator and text, and asks
// the style where that indicator goes. Clicking the row's centre would land on the text and not
// toggle the check state.
void ClickCheckBox(QTreeWidget* tree, QTreeWidgetItem* item) {
  tree->scrollToItem(item);
  QStyleOptionViewItem option;
  option.initFrom(tree->viewport());
  option.rect = tree->visualItemRect(item);
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = item->text(0);
  const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
}

// A high surrogate followed by its low half is sent as one two-QChar event, so a character outside
// the BMP stays whole. The step of length-1 plus the loop's ++i skips both halves; key code 0
// means only the text is carried.
void TypeText(QWidget* widget, const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    i += length - 1;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &release);
  }
}

// The value is the item's Qt::UserRole data as an int; an item without such data yields 0.
std::vector<std::pair<std::string, int>> ChildrenOf(const QTreeWidgetItem* item) {
  std::vector<std::pair<std::string, int>> children;
  for (int i = 0; i < item->childCount(); ++i) {
    children.emplace_back(item->child(i)->text(0).toStdString(), item->child(i)->data(0, Qt::UserRole).toInt());
  }
  return children;
}

void AnswerNextModal(std::function<void(QWidget*)> answer) {
  // Keeps polling after the answer until the dialog is gone: a message box
  // the dialog raises in turn (say, a file it cannot find) then fails the
  // test instead of hanging it.
  struct State {
    QElapsedTimer clock;
    QPointer<QWidget> dialog;
    bool answered = false;
  };
  // State is held by shared_ptr because the lambda outlives this call. The timer's parent is qApp,
  // so it lives until finish schedules its deletion.
  auto state = std::make_shared<State>();
  state->clock.start();
  auto* timer = new QTimer(qApp);
  // Two phases: until a modal appears, it waits up to the bound; after answering, it watches the
  // same dialog until the dialog is gone or hidden.
  QObject::connect(timer, &QTimer::timeout, timer, [timer, state, answer = std::move(answer)] {
    const auto finish = [timer] {
      timer->stop();
      timer->deleteLater();
    };
    QWidget* modal = QApplication::activeModalWidget();
    if (!state->answered) {
      if (modal != nullptr) {
        state->answered = true;
        // A QPointer becomes null when the dialog is deleted, which lets the later isNull check
        // see a dialog destroyed by its own close.
        state->dialog = modal;
        // Restarting the clock gives the answered dialog a full kModalBoundMs to close.
        state->clock.restart();
        answer(modal);
      } else if (state->clock.elapsed() > kModalBoundMs) {
        ADD_FAILURE() << "no dialog showed up";
        finish();
      }
      return;
    }
    if (state->dialog.isNull() || !state->dialog->isVisible()) {
      finish();
      return;
    }
    // Any message box other than the answered dialog is recorded as a failure and rejected, so the
    // dialog's own code can carry on.
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && modal != state->dialog) {
      ADD_FAILURE() << "unexpected message: " << box->text().toStdString();
      box->reject();
      return;
    }
    if (state->clock.elapsed() > kModalBoundMs) {
      ADD_FAILURE() << "the dialog did not close";
      // Rejected only when the answered widget is a QDialog; other modal widgets are left as they
      // are.
      if (auto* dialog = qobject_cast<QDialog*>(state->dialog.data())) dialog->reject();
      finish();
    }
  });
  timer->start(kPollMs);
}

void PickFileInNextDialog(const QString& path) {
  AnswerNextModal([path](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // Queued, out of the polling timer: the dialog may raise a message box
    // of its own, which the polling must still be able to answer.
    QMetaObject::invokeMethod(
        dialog,
        [dialog, path] {
          // An empty path means cancel.
          if (path.isEmpty()) {
            dialog->reject();
            return;
          }
          // Written into the file name field, then Open.
          auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          // The fallback for a dialog without a field of that object name is an assertion failure,
          // not a crash on null.
          ASSERT_NE(name, nullptr);
          name->setText(path);
          dialog->accept();
        },
        Qt::QueuedConnection);
  });
}

// The timer has no parent and is deleted before returning, so it never fires after texts, which it
// captures by reference, is gone. It fires only while action spins an event loop, such as a
// message box's own. Each box must be titled "Plakor" and is closed with Ok.
std::vector<QString> MessagesDuring(const std::function<void()>& action) {
  std::vector<QString> texts;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [&texts] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Plakor"));
      texts.push_back(box->text());
      box->button(QMessageBox::Ok)->click();
    }
  });
  timer->start(kPollMs);
  action();
  delete timer;
  return texts;
}

}  // namespace plakor::ui::test
