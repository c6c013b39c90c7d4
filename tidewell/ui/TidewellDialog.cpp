/*
 * Runs the channel list window: it loads the channel file into table_, draws the table as rows,
 * lets the operator add, delete and modify channels, saves after each change, and starts or stops
 * the broadcast loop that sends the table. An edit reads the form, checks it, may ask questions,
 * then runs any file read asked while a box was open, finds its channel again and changes table_
 * before RefreshChannelList redraws and saves. MayEdit refuses edits while the store holds a
 * refusal, which LoadAndShow sets when the table is not what the file holds. Terminate sets
 * terminating_, after which no box opens and open questions answer no.
 */
#include "tidewell/ui/TidewellDialog.h"

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>

#include "tidewell/ChannelEdit.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/GroupSocket.h"
#include "tidewell/SystemLocalClock.h"
#include "tidewell/ui/AdapterSetting.h"
#include "tidewell/ui/ChannelFormFields.h"
#include "tidewell/ui/LogPane.h"
#include "tidewell/ui/NoticePane.h"
#include "common/files/StatusFile.h"
#include "common/ui/uikit/BoundedMessage.h"
#include "common/ui/uikit/BoxText.h"
#include "common/ui/uikit/EthernetAdapters.h"
#include "common/ui/uikit/WindowProgram.h"

namespace tidewell::ui {
namespace {

// Formatted with %d.%02d in the caption, these give V3.12.
constexpr int kCaptionMajor = 3;
constexpr int kCaptionMinor = 12;

// The keys of the notices the window keeps up.
const QString kLoadNotice = QStringLiteral("load");
const QString kFitNotice = QStringLiteral("fit");
const QString kSaveNotice = QStringLiteral("save");
const QString kRecordNotice = QStringLiteral("record");

// Text colour for rows past the channels that fit, the ones the broadcast leaves out.
const QColor kNotOnAirText(0x9A, 0x9A, 0x9A);

// Decodes stored channel bytes through uikit's UTF-8-or-GBK reading, for message texts.
QString Bytes(const std::string& bytes) { return uikit::FromUtf8OrGbk(bytes); }
// File paths are taken in the local 8-bit encoding, not as UTF-8.
QString Path(const std::string& path) { return QString::fromLocal8Bit(path.c_str()); }
// Handed to DescribePartialLoad to turn a bad line's GBK bytes into a printable std::string.
std::string GbkLine(std::string_view bytes) { return uikit::FromGbk(bytes).toStdString(); }

// fit is the count of leading channels that go on the air; with fit 40 the tip says the first 40
// channels fill the sections.
QString NotOnAirTip(std::size_t fit) {
  return QStringLiteral(
             "Not on the air: the six sections are full with the first %1 channels. "
             "Shorter names or fewer channels make room.")
      .arg(fit);
}

// Collects the reader's messages, to show them in one box.
class CollectedMessages : public platform::LineSink {
 public:
  // Each reader line is decoded and appended; LoadAndShow joins them with newlines into one box.
  void AddLine(std::string_view text) override { texts << uikit::FromUtf8OrGbk(text); }
  QStringList texts;
};

}  // namespace

// setup_ is declared before store_ and sentRecord_, so both can read its configPath here; the sent
// record lives in the config file's folder.
TidewellDialog::TidewellDialog(TidewellWindowSetup setup, QWidget* parent)
    : QDialog(parent),
      setup_(std::move(setup)),
      store_(setup_.configPath),
      sentRecord_(std::filesystem::path(setup_.configPath).parent_path().string(),
                  kSentRecordFormat),
      log_(this, "log lines", [this](const QString& line) { w_.logPane->AppendLog(line); }) {
  // The loop options point at this dialog's record; loop_ is declared after sentRecord_ and the
  // destructor stops the loop first.
  setup_.loopOptions.sentRecord = &sentRecord_;
  // Empty hooks fall back to the real machine: the Ethernet adapter list, a group socket per
  // adapter and the system clock.
  if (!setup_.listAdapters) setup_.listAdapters = uikit::EthernetAdapterAddresses;
  if (!setup_.makeBroadcastSink) {
    setup_.makeBroadcastSink = [](std::uint32_t adapter) { return GroupSocketFactory(adapter); };
  }
  clock_ = setup_.makeClock ? setup_.makeClock() : std::make_unique<SystemLocalClock>();

  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(
      QString::asprintf("Ravendel_QLM_3300_Edit_V%d.%02d", kCaptionMajor, kCaptionMinor));
  setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
  w_ = BuildTidewellWidgets(this);
  // The widgets exist only from the line above; FillAdapterBox's return is the adapter the loop's
  // socket is made for.
  sendingAdapter_ = FillAdapterBox(w_.adapterBox, setup_.listAdapters());

  connect(w_.list, &QTableWidget::itemSelectionChanged, this, &TidewellDialog::OnRowSelected);
  connect(w_.addButton, &QPushButton::clicked, this, &TidewellDialog::OnAdd);
  connect(w_.deleteButton, &QPushButton::clicked, this, &TidewellDialog::OnDelete);
  connect(w_.modifyButton, &QPushButton::clicked, this, &TidewellDialog::OnModify);
  connect(w_.orderBox, &QCheckBox::clicked, this, &TidewellDialog::OnOrderByNumber);
  connect(w_.periodEdit, &QLineEdit::textEdited, this, &TidewellDialog::OnSendPeriodEdited);
  connect(w_.periodEdit, &QLineEdit::editingFinished, this,
          &TidewellDialog::OnSendPeriodFinished);
  connect(w_.reloadButton, &QPushButton::clicked, this, &TidewellDialog::ReadConfigAgain);
  connect(w_.forceButton, &QPushButton::clicked, this, &TidewellDialog::OnForceUpdate);
  connect(w_.exitButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(w_.stopPrintButton, &QPushButton::clicked, this, &TidewellDialog::OnStopPrint);
  connect(w_.clearButton, &QPushButton::clicked, w_.logPane, &LogPane::ClearLog);
  // Only the stored setting changes here; sendingAdapter_ and a running loop keep the adapter
  // chosen when the window was built.
  connect(w_.adapterBox, &QComboBox::activated, this,
          [this](int index) {
            StoredSendingAdapter().StoreAdapterSetting(w_.adapterBox->itemText(index).toStdString());
          });
  auto* about = new QShortcut(QKeySequence::HelpContents, this);
  connect(about, &QShortcut::activated, this, &TidewellDialog::ShowAbout);
  // Every 250 ms the status line is rebuilt; RefreshStatusLine skips setText when the text is
  // unchanged.
  connect(&statusTimer_, &QTimer::timeout, this, &TidewellDialog::RefreshStatusLine);
  statusTimer_.start(kStatusRefreshMs);

  // Form defaults: number 0, port 10001, group 0 and the default send period.
  w_.numberEdit->setText(QStringLiteral("0"));
  w_.portEdit->setText(QStringLiteral("10001"));
  w_.groupEdit->setText(QStringLiteral("0"));
  w_.periodEdit->setText(QString::number(kDefaultSendPeriodMs));
  // A list that cannot be loaded is never put on the air as an empty table
  // (it would clear the boxes' lists): the broadcast starts at the first
  // load that succeeds, or at the first channel the operator adds.
  if (LoadAndShow()) StartBroadcast();
  // Shown at once rather than after the first timer tick.
  RefreshStatusLine();
  // A window beside a sending process names that process in caption and log; StartBroadcast
  // returns early for it, so this window never sends.
  if (!setup_.editingOnly.empty()) {
    setWindowTitle(windowTitle() + " - " + QString::fromStdString(setup_.editingOnly));
    w_.logPane->AppendLog(QString::fromStdString(setup_.editingOnly) + "\r\n");
  }
  // The dialog takes its layout's size hint and cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TidewellDialog::~TidewellDialog() {
  // A field that loses its focus while the dialog goes would call back into
  // a dialog already half destroyed.
  for (QWidget* child : findChildren<QWidget*>()) QObject::disconnect(child, nullptr, this, nullptr);
  // done() has usually stopped the loop already; StopBroadcast returns at once when loop_ is null,
  // so a second call does nothing.
  StopBroadcast();
}

// Builds a loop with a fresh sink for sendingAdapter_; if Start refuses, the refusal goes to the
// record notice and the loop is dropped, so loop_ stays null and a later load or first save tries
// again.
void TidewellDialog::StartBroadcast() {
  if (loop_ || !setup_.editingOnly.empty()) return;  // an editor leaves the air to the sender
  loop_ = std::make_unique<BroadcastLoop>(table_, setup_.makeBroadcastSink(sendingAdapter_),
                                          *clock_, log_, setup_.loopOptions);
  if (loop_->Start()) {
    w_.notices->Clear(kRecordNotice);
    return;
  }
  w_.notices->Show(kRecordNotice, QStringLiteral("Nothing is sent: %1.").arg(QString::fromStdString(loop_->Refusal())));
  loop_.reset();
}

void TidewellDialog::StopBroadcast() {
  if (!loop_) return;
  loop_->Stop();
  loop_.reset();
}

// Accept, reject and the close box all end in done, so the broadcast stops however the dialog
// closes.
void TidewellDialog::done(int result) {
  StopBroadcast();
  QDialog::done(result);
}

void TidewellDialog::Terminate() {
  // Set first: Ask then answers false and ShowMessage shows nothing, so a box returning from exec
  // cannot carry an edit on.
  terminating_ = true;
  StopBroadcast();
  // A message box open under the window would keep the process (and the
  // folder lock) alive after the window went: close the boxes first.
  uikit::CloseOpenDialogs(this);
  reject();
}

bool TidewellDialog::LoadAndShow() {
  CollectedMessages messages;
  ChannelListRead read;
  // Whether a loop runs decides both the version rule and the wording of each notice.
  const bool onAir = loop_ != nullptr;
  // Once on the air, the version goes on from the one there: the file's may
  // be behind it, and a reloaded table must reach the boxes as a new version.
  const VersionAfterRead version = onAir ? VersionAfterRead::kKeepOnAir : VersionAfterRead::kFromFile;
  // Without PartialLoad::kApply a partial read is only reported; the good records are applied by
  // the second read further down, if the operator agrees.
  ChannelListLoad load = ReadFileIntoTable(setup_.configPath, table_, messages, read, version);
  const QString path = Path(setup_.configPath);
  const QString unchanged = onAir ? QStringLiteral("the table on the air stays")
                                  : QStringLiteral("nothing is sent");
  const QString editsWait =
      QStringLiteral("Changes are not saved until Reload Config. reads the file again (and its "
                     "good records are loaded).");
  // whole becomes the return value: true only when table_ now holds the file's records; the
  // partial branch works it out again.
  bool whole = load.applied;

  if (load.NoFile()) {
    // Nothing in a file to lose: what the operator has in front of them may be saved.
    store_.TableIsFile(store_.KeptLines());
    // On the air the old table stays and the notice says why; off the air it says the first added
    // channel starts the broadcast, which SaveTable does.
    if (onAir)
      w_.notices->Show(kLoadNotice, QStringLiteral("%1; %2.").arg(
                                        Path(DescribeLoadFailure(setup_.configPath, load)),
                                        unchanged));
    else
      w_.notices->Show(kLoadNotice,
                       QStringLiteral("No channel list yet (%1): the first channel added starts "
                                      "the broadcast.")
                           .arg(path));
  } else if (!load.Loaded()) {
    // The file is there but could not be read: a save must not replace it.
    store_.BackupBeforeNextSave();
    // The reason is kept as the store's refusal, so MayEdit shows it and blocks edits while it
    // stands.
    const QString text =
        QStringLiteral("%1; %2.").arg(Path(DescribeLoadFailure(setup_.configPath, load)), unchanged);
    store_.TableIsNotFile((text + QLatin1Char(' ') + editsWait).toStdString());
    w_.notices->Show(kLoadNotice, text);
    messages.texts << text;
    // Reader messages first, the failure last, all in one box.
    ShowMessage(messages.texts.join(QLatin1Char('\n')));
  } else if (load.partial) {
    store_.BackupBeforeNextSave();
    QMessageBox box(QMessageBox::Warning, QLatin1String(kApplicationName), QString(),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Hundreds of bad lines still give a box that fits the screen, its question in view.
    uikit::SetBoundedText(box, QString::fromStdString(DescribePartialLoad(setup_.configPath, read, GbkLine)),
                          QStringLiteral("\n\n%1 unless you load the good records; the lines not "
                                         "read are kept in the file as they are. Before the next "
                                         "save the file as it is now is also kept as %2.")
                              .arg(onAir ? QStringLiteral("The table on the air stays")
                                         : QStringLiteral("Nothing is sent"),
                                   Path(store_.BackupPath())));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Load Good Records"));
    box.button(QMessageBox::No)
        ->setText(onAir ? QStringLiteral("Keep Table On Air") : QStringLiteral("Send Nothing"));
    box.setDefaultButton(QMessageBox::No);
    // Wide enough that each bad line reads as one line.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: 640px; }"));
    // Counting this box makes a reload clicked meanwhile wait (see ReadConfigAgain) instead of
    // changing the table under the question.
    ++questionsOpen_;
    // A Terminate during exec makes the answer no, whatever was clicked.
    const bool loadGood = box.exec() == QMessageBox::Yes && !terminating_;
    --questionsOpen_;
    // Assumed not whole; only a successful apply below sets it true again.
    whole = false;
    if (loadGood) {
      // The file may have changed while the question was open: what goes
      // on the air is what it holds now.
      rereadPending_ = false;
      CollectedMessages again;
      // The second read refills read, so badLines and keptLines describe the file as it is now.
      load = ReadFileIntoTable(setup_.configPath, table_, again, read, version,
                               PartialLoad::kApply);
      whole = load.applied;
      if (!load.applied) {
        const QString text = QStringLiteral("%1; %2.").arg(
            Path(DescribeLoadFailure(setup_.configPath, load)), unchanged);
        store_.TableIsNotFile((text + QLatin1Char(' ') + editsWait).toStdString());
        w_.notices->Show(kLoadNotice, text);
        ShowMessage(text);
      }
    }
    // read.keptLines go to the store so the next save writes them back; the file counts as read
    // whole only when the applied read found no bad lines.
    if (whole) {
      store_.TableIsFile(read.keptLines);
      if (!load.partial) store_.FileReadWhole();
    }
    // Three outcomes: the file came back whole and the notice goes; good records applied or the
    // operator declined, giving a notice with the bad-line count and backup path; or the apply
    // failed, whose notice was set above and is left.
    if (whole && !load.partial) {
      w_.notices->Clear(kLoadNotice);
    } else if (whole || !loadGood) {
      const QString state = whole ? QStringLiteral("the good records are on the air and the "
                                                   "lines not read are kept in the file")
                                  : unchanged + QStringLiteral(". ") + editsWait;
      const QString text =
          QStringLiteral("%1 was read only in part (%2 bad lines): %3; it is kept as %4 before "
                         "the next save.")
              .arg(path)
              .arg(read.badLines.size())
              .arg(state, Path(store_.BackupPath()));
      // Declined: edits stay blocked with this text until the file is read again.
      if (!whole) store_.TableIsNotFile(text.toStdString());
      w_.notices->Show(kLoadNotice, text);
    }
  } else {
    store_.FileReadWhole();
    // The store learns the file was read whole and gets the lines to keep on save.
    store_.TableIsFile(read.keptLines);
    w_.notices->Clear(kLoadNotice);
    // Warnings and skipped settings lines, all in one box.
    if (!messages.texts.isEmpty()) ShowMessage(messages.texts.join(QLatin1Char('\n')));
  }
  // Redrawn without saving, since the table came from the file.
  RefreshChannelList(false);
  return whole;
}

void TidewellDialog::ReadConfigAgain() {
  // A question open on a channel is answered on the table it named; the
  // file is read after the answer.
  if (questionsOpen_ > 0) {
    rereadPending_ = true;
    return;
  }
  rereadPending_ = false;
  // Only a loop not yet running is started; a running one is left as it is.
  if (LoadAndShow() && !loop_) StartBroadcast();
  // A reload clicked while the partial-load question was open is honoured here, once that box has
  // closed.
  RunPendingReread();
}

void TidewellDialog::RunPendingReread() {
  // questionsOpen_ above 0 defers the read to the PendingRereadAfter guard of the edit that asked;
  // terminating_ ends the chain.
  if (rereadPending_ && questionsOpen_ == 0 && !terminating_) ReadConfigAgain();
}

bool TidewellDialog::MayEdit() {
  // An empty refusal means the table matches the file and may be saved.
  if (store_.SaveRefusal().empty()) return true;
  ShowMessage(QString::fromStdString(store_.SaveRefusal()));
  return false;
}

// Only the first selected item's row counts; a row outside shown_ gives none.
std::optional<std::size_t> TidewellDialog::HighlightedRow() const {
  const QList<QTableWidgetItem*> selected = w_.list->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  const int row = selected.first()->row();
  if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return std::nullopt;
  return static_cast<std::size_t>(row);
}

void TidewellDialog::RefreshChannelList(bool save, const std::optional<ChannelEntry>& select) {
  // Without an explicit entry, the highlighted entry is kept selected across the redraw, matched
  // by value.
  std::optional<ChannelEntry> keep = select;
  if (!keep) {
    if (const auto row = HighlightedRow()) keep = shown_[*row];
  }
  const ChannelList snapshot = table_.Snapshot();
  shown_ = snapshot.Entries();
  // Channels 0 to fit-1 go on the air and later rows are grey: 50 rows with fit 46 grey the rows
  // numbered 47 to 50.
  const std::size_t fit = ChannelsThatFit(shown_);

  // While set, OnRowSelected and OnSendPeriodFinished ignore the signals the refill causes.
  filling_ = true;
  QTableWidget* list = w_.list;
  list->clearSelection();
  // Setting the count to 0 first deletes every old item, so no stale cell survives.
  list->setRowCount(0);
  list->setRowCount(static_cast<int>(shown_.size()));
  std::optional<int> selectRow;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const ChannelEntry& entry = shown_[i];
    const QString texts[kColumnCount] = {
        QString::number(i + 1),          QString::number(entry.number),
        uikit::FromGbk(entry.name),      uikit::FromGbk(entry.address),
        QString::number(entry.port),     uikit::FromGbk(entry.remark),
        QString::number(entry.group),    QString::number(entry.hd),
    };
    for (int c = 0; c < kColumnCount; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      item->setTextAlignment(Qt::AlignCenter);
      if (i >= fit) {
        item->setForeground(kNotOnAirText);
        item->setToolTip(NotOnAirTip(fit));
      }
      list->setItem(static_cast<int>(i), c, item);
    }
    // The last equal entry: a new one goes after its equals.
    if (keep && entry == *keep && (!selectRow || select)) selectRow = static_cast<int>(i);
  }
  // selectRow is the last equal row when select was given and the first equal row otherwise.
  if (selectRow) {
    list->selectRow(*selectRow);
    list->scrollToItem(list->item(*selectRow, 0));
  }
  filling_ = false;

  if (fit < shown_.size())
    w_.notices->Show(kFitNotice,
                     QStringLiteral("%1 of %2 channels are not on the air: the six sections are "
                                    "full (marked grey in the list).")
                         .arg(shown_.size() - fit)
                         .arg(shown_.size()));
  else
    w_.notices->Clear(kFitNotice);

  // The checkbox and period follow the table; the period text is replaced only when its value
  // differs, so text that already reads as the value keeps its form.
  w_.orderBox->setChecked(snapshot.orderByNumber);
  if (ReadFieldNumber(w_.periodEdit->text().toStdString()) != snapshot.sendPeriodMs)
    w_.periodEdit->setText(QString::number(snapshot.sendPeriodMs));
  // Saved after the redraw, from the same snapshot that was shown.
  if (save) SaveTable(snapshot);
}

void TidewellDialog::SaveTable(const ChannelList& list) {
  const ChannelListStore::Outcome outcome = store_.Save(list);
  const QString said = QString::fromStdString(
      store_.OutcomeText(outcome, Path(store_.Path()).toStdString(), Path(store_.BackupPath()).toStdString()));
  // Saved outcomes fall through to the start check below; failures, refusals and a changed file
  // return before it, so no broadcast starts from them.
  switch (outcome) {
    case ChannelListStore::Outcome::kSaved:
      w_.notices->Clear(kSaveNotice);
      break;
    case ChannelListStore::Outcome::kBackedUpAndSaved:
      w_.notices->Clear(kSaveNotice);
      // Reported under the load notice, replacing the earlier notice about the backup to come.
      w_.notices->Show(kLoadNotice, said);
      break;
    case ChannelListStore::Outcome::kBackupFailed:
    case ChannelListStore::Outcome::kSaveFailed:
      w_.notices->Show(kSaveNotice, said);
      ShowMessage(said);
      return;
    case ChannelListStore::Outcome::kRefused:
      w_.notices->Show(kSaveNotice, said);
      return;
    case ChannelListStore::Outcome::kChangedMeanwhile:
      // The file wins: the change is not written, and the window shows the file.
      w_.notices->Show(kSaveNotice, said);
      ShowMessage(said);
      // Read once the action that saved has finished with the table.
      rereadPending_ = true;
      // A zero-delay timer reads the file once control is back in the event loop, which also
      // covers callers without a PendingRereadAfter guard, such as OnOrderByNumber.
      QTimer::singleShot(0, this, [this] { RunPendingReread(); });
      return;
  }
  // A fresh install (or a file that could not be read) goes on the air with
  // the first channel the operator stores.
  if (!loop_ && list.Count() > 0) {
    StartBroadcast();
    // Cleared after the start attempt; a refused start shows in the record notice instead.
    w_.notices->Clear(kLoadNotice);
  }
}

void TidewellDialog::RefreshStatusLine() {
  // An editor beside the sending process says what that process sends.
  const auto published = [this] {
    const std::filesystem::path status =
        std::filesystem::path(setup_.configPath).parent_path() / std::string(kSenderStatusFileName);
    return QString::fromStdString(files::DescribePublishedStatus(status.string()));
  };
  // In order: the running loop's status, else the sending process's status file beside the config,
  // else a fixed text.
  const QString text = loop_                          ? QString::fromStdString(OnAirText(loop_->Status()))
                       : !setup_.editingOnly.empty() ? published()
                                                     : QStringLiteral("On air: nothing (no channel list loaded)");
  if (w_.statusLine->text() != text) w_.statusLine->setText(text);
}

void TidewellDialog::OnRowSelected() {
  // Signals from RefreshChannelList's refill are ignored, so the form keeps what the operator
  // typed.
  if (filling_) return;
  // A click below the last row changes nothing.
  if (const auto row = HighlightedRow()) WriteChannelForm(w_, shown_[*row]);
}

std::optional<ChannelForm> TidewellDialog::ReadForm() {
  FormRead read = ReadChannelForm(w_);
  if (!read.form) {
    ShowMessage(read.refusal);
    // Focus goes to the field the refusal names, when ReadChannelForm gave one.
    if (read.field != nullptr) read.field->setFocus();
  }
  return read.form;
}

void TidewellDialog::OnAdd() {
  // The guard's destructor runs RunPendingReread on every return path, the early ones included.
  const PendingRereadAfter rereadAfter{*this};
  if (!MayEdit()) return;
  const auto form = ReadForm();
  if (!form) return;
  // This snapshot may be outdated by a file read during the questions, so the form is checked
  // again afterwards.
  const std::vector<ChannelEntry> entries = table_.Snapshot().Entries();
  const EditCheck check = CheckAdd(*form, entries);
  if (check.Refused()) return ShowMessage(QString::fromStdString(check.refusal));
  for (const std::string& warning : check.warnings) ShowMessage(QString::fromStdString(warning));
  // One question per channel already at the same address and port; any Cancel abandons the add.
  for (const std::size_t i : check.sameAddress) {
    QMessageBox question(QMessageBox::Question, QStringLiteral("Warning"),
                         QStringLiteral("%1:%2:%3")
                             .arg(Bytes(entries[i].address))
                             .arg(entries[i].port)
                             .arg(QStringLiteral("has been exist, are you sure to add it?")),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setDefaultButton(QMessageBox::Cancel);
    ++questionsOpen_;
    const bool ok = question.exec() == QMessageBox::Ok && !terminating_;
    --questionsOpen_;
    if (!ok) return;
  }
  // A read of the file asked while a question was open comes first.
  RunPendingReread();
  if (!MayEdit()) return;
  const EditCheck now = CheckAdd(*form, table_.Snapshot().Entries());
  if (now.Refused()) return ShowMessage(QString::fromStdString(now.refusal));
  const ChannelEntry entry = now.entry;
  // Channels off the air before the edit, say 2 of 48, so SayIfNotOnAir speaks only of new losses.
  const std::size_t offBefore = shown_.size() - ChannelsThatFit(shown_);
  table_.Change([&entry](ChannelList& list) { return list.Append(entry); });
  RefreshChannelList(true, entry);
  SayIfNotOnAir(entry, QStringLiteral("added"), offBefore);
}

void TidewellDialog::SayIfNotOnAir(const ChannelEntry& entry, const QString& done,
                                   std::size_t offBefore) {
  const std::size_t fit = ChannelsThatFit(shown_);
  const std::size_t off = shown_.size() - fit;
  const auto row = HighlightedRow();
  // True when the edited entry's highlighted row lies at or past fit.
  const bool itIsOff = row && *row >= fit;
  // Silent when everything fits, or when no more fell off and the edited channel is on. With
  // offBefore 2, off 3 and the entry on air it reports 1 more channel at the end.
  if (off == 0 || (off <= offBefore && !itIsOff)) return;
  ShowMessage(QStringLiteral("Channel %1 is %2, but %3 will not go on the air: the six sections "
                             "are full (%4 of %5 channels fit).")
                  .arg(Bytes(ChannelLabel(entry)), done,
                       itIsOff ? QStringLiteral("it")
                               : QStringLiteral("%1 more channel(s) at the end of the list")
                                     .arg(off - offBefore))
                  .arg(fit)
                  .arg(shown_.size()));
}

void TidewellDialog::OnDelete() {
  const PendingRereadAfter rereadAfter{*this};
  if (!MayEdit()) return;
  const auto row = HighlightedRow();
  if (!row) return ShowMessage(QStringLiteral("Click the channel to delete in the list first."));
  const ChannelEntry entry = shown_[*row];
  // The question names the entry by value; during it a file read may move or change it.
  if (!Ask(QStringLiteral("Delete channel %1?").arg(Bytes(ChannelLabel(entry))))) return;
  RunPendingReread();
  if (!MayEdit()) return;
  // The channel the question named, wherever it is now.
  const auto index = FindEntry(entry);
  if (!index)
    return ShowMessage(QStringLiteral("Channel %1 changed or is no longer in the list (the file "
                                      "was read again): nothing was deleted.")
                           .arg(Bytes(ChannelLabel(entry))));
  // The lambda checks again that the row still holds that entry before erasing, and returns false
  // otherwise.
  table_.Change([&entry, index = *index](ChannelList& list) {
    return index < list.Count() && list.Entries()[index] == entry && list.Erase(index);
  });
  RefreshChannelList(true);
}

void TidewellDialog::OnModify() {
  const PendingRereadAfter rereadAfter{*this};
  if (!MayEdit()) return;
  const auto form = ReadForm();
  if (!form) return;
  const std::vector<ChannelEntry> entries = table_.Snapshot().Entries();
  const auto row = HighlightedRow();
  const EditCheck check = CheckModify(*form, entries, row);
  if (check.Refused()) return ShowMessage(QString::fromStdString(check.refusal));
  for (const std::string& warning : check.warnings) ShowMessage(QString::fromStdString(warning));
  const ChannelEntry old = entries[*row];
  if (!Ask(QStringLiteral("Replace channel %1 by %2?")
               .arg(Bytes(ChannelLabel(old)), Bytes(ChannelLabel(check.entry)))))
    return;
  RunPendingReread();
  if (!MayEdit()) return;
  // The channel the question named, found again by its address and contents.
  const auto index = FindEntry(old);
  // Found again by value, since a file read may have shifted indices.
  if (!index)
    return ShowMessage(QStringLiteral("Channel %1 changed or is no longer in the list (the file "
                                      "was read again): nothing was replaced.")
                           .arg(Bytes(ChannelLabel(old))));
  // Checked again against the table as it is now and at the found index.
  const EditCheck now = CheckModify(*form, table_.Snapshot().Entries(), index);
  if (now.Refused()) return ShowMessage(QString::fromStdString(now.refusal));
  const ChannelEntry entry = now.entry;
  const std::size_t offBefore = shown_.size() - ChannelsThatFit(shown_);
  table_.Change([&entry, &old, index = *index](ChannelList& list) {
    return index < list.Count() && list.Entries()[index] == old && list.Replace(index, entry);
  });
  // The modified channel stays highlighted, wherever a sort puts it.
  RefreshChannelList(true, entry);
  SayIfNotOnAir(entry, QStringLiteral("changed"), offBefore);
}

// The first equal entry is returned; equal entries have the same value, so any of them serves.
std::optional<std::size_t> TidewellDialog::FindEntry(const ChannelEntry& entry) const {
  const std::vector<ChannelEntry> entries = table_.Snapshot().Entries();
  const auto found = std::find(entries.begin(), entries.end(), entry);
  if (found == entries.end()) return std::nullopt;
  return static_cast<std::size_t>(found - entries.begin());
}

void TidewellDialog::OnOrderByNumber() {
  const bool order = w_.orderBox->isChecked();
  // The checkbox has already toggled on the click; a refused edit turns it back.
  if (!MayEdit()) {
    w_.orderBox->setChecked(!order);
    return;
  }
  table_.Change([order](ChannelList& list) { list.orderByNumber = order; });
  RefreshChannelList(true);
}

// A keystroke only marks a period out of bounds; the value is stored when
// the field is left or Enter is pressed, so typing it makes one version.
void TidewellDialog::OnSendPeriodEdited() {
  // Marks the field red with a tooltip; the table is left alone until editing finishes.
  const auto period = ReadFieldNumber(w_.periodEdit->text().toStdString());
  const std::string refusal = period ? CheckSendPeriod(*period) : std::string("not a number");
  w_.periodEdit->setStyleSheet(refusal.empty() ? QString()
                                               : QStringLiteral("QLineEdit { color: #B00000; }"));
  // The tooltip is CheckSendPeriod's text for a period of 0, whatever was typed.
  w_.periodEdit->setToolTip(refusal.empty() ? QString() : QString::fromStdString(CheckSendPeriod(0)));
}

void TidewellDialog::OnSendPeriodFinished() {
  if (filling_) return;
  const auto period = ReadFieldNumber(w_.periodEdit->text().toStdString());
  // The table's period, put back in the field on any refusal.
  const std::uint32_t current = table_.SendPeriodMs();
  const auto restore = [this, current] {
    w_.periodEdit->setText(QString::number(current));
    w_.periodEdit->setStyleSheet(QString());
    w_.periodEdit->setToolTip(QString());
  };
  if (period && CheckSendPeriod(*period).empty()) {
    const auto value = static_cast<std::uint32_t>(*period);
    // An unchanged value makes no table change and no save.
    if (value == current) return;
    if (!MayEdit()) return restore();
    table_.Change([value](ChannelList& list) { list.sendPeriodMs = value; });
    RefreshChannelList(true);
    return;
  }
  restore();
  ShowMessage(QString::fromStdString(period ? CheckSendPeriod(*period)
                                            : "Please enter a positive whole number for "
                                              "Send Rate(ms): " + CheckSendPeriod(0)) +
              QStringLiteral("; it stays %1.").arg(current));
}

void TidewellDialog::OnForceUpdate() {
  if (!setup_.editingOnly.empty()) {
    w_.logPane->AppendLog(QString::fromStdString("Force Update acts on nothing in this window: " +
                                     setup_.editingOnly +
                                     ", which reads the saved file again by itself (--follow) "
                                     "or on SIGHUP\r\n"));
    return;
  }
  // This thread only raises the request on table_.
  table_.RaiseUpdateRequest();
}

void TidewellDialog::OnStopPrint() {
  const bool printing = !w_.logPane->Printing();
  // Toggles printing in the log pane; the label reads Running while printing is on and Stop while
  // it is off.
  w_.logPane->SetPrinting(printing);
  w_.stopPrintButton->setText(printing ? QStringLiteral("Running") : QStringLiteral("Stop"));
}

void TidewellDialog::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction(QStringLiteral("&About Tidewell..."));
  about->setShortcut(QKeySequence::HelpContents);
  // The action carries the Help shortcut only for display; the QShortcut from the constructor
  // handles the key.
  connect(about, &QAction::triggered, this, &TidewellDialog::ShowAbout);
  menu.exec(event->globalPos());
}

void TidewellDialog::ShowAbout() {
  QMessageBox box(this);
  box.setWindowTitle(QStringLiteral("About Tidewell"));
  box.setText(QStringLiteral("Tidewell 1.1 Version"));
  box.setIconPixmap(windowIcon().pixmap(32, 32));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

bool TidewellDialog::Ask(const QString& text) {
  // No box while terminating; the answer counts as Cancel.
  if (terminating_) return false;
  QMessageBox question(QMessageBox::Question, QLatin1String(kApplicationName), text,
                       QMessageBox::Ok | QMessageBox::Cancel, this);
  question.setDefaultButton(QMessageBox::Cancel);
  ++questionsOpen_;
  // Re-checks terminating_, since Terminate may close this box while exec waits.
  const bool ok = question.exec() == QMessageBox::Ok && !terminating_;
  --questionsOpen_;
  return ok;
}

void TidewellDialog::ShowMessage(const QString& text) {
  // A no-op while terminating, so no new box opens after Terminate closed the open ones.
  if (terminating_) return;
  QMessageBox box(QMessageBox::Warning, QLatin1String(kApplicationName), QString(), QMessageBox::Ok,
                  this);
  uikit::SetBoundedText(box, text);
  box.exec();
}

}  // namespace tidewell::ui
