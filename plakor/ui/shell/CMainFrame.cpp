#include "plakor/ui/shell/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "plakor/config/AdConfigFile.h"
#include "plakor/engine/CSendThread.h"
#include "plakor/engine/RunLines.h"
#include "plakor/engine/StreamBuilder.h"
#include "common/files/DataFolderLock.h"
#include "common/files/StatusFile.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/StoppableWait.h"
#include "common/sink/Ipv4Address.h"
#include "plakor/ui/shell/CAboutDlg.h"
#include "plakor/ui/shell/CEthSetting.h"
#include "plakor/ui/shell/COutputWnd.h"
#include "plakor/ui/shell/CRegedit.h"
#include "common/ui/uikit/BoxText.h"

// Resources of a static library are registered by hand.
static void InitShellResources() { Q_INIT_RESOURCE(plakor); }

namespace plakor::ui {
namespace {

constexpr int kToolButtonPixels = 48;
constexpr int kStatusPaneHeight = 100;
constexpr int kSidePaneWidth = 200;
// A pane squeezed below these (a note that once widened the form, a drag) is
// not kept: the next start lays the panes out afresh.
constexpr int kNarrowestSidePane = kSidePaneWidth / 2;
constexpr int kLowestStatusPane = kStatusPaneHeight / 2;
constexpr QSize kFirstWindowSize(1000, 700);
constexpr int kOutcomePollMs = 250;  // how soon a run that sends nothing is explained
constexpr int kAirPollMs = 500;      // how often the status bar reads the engine's report
constexpr const char* kSilentStyle = "color: #c00000; font-weight: bold;";
constexpr const char* kWorkspaceGroup = "Workspace";
constexpr const char* kIdleText = "Ready";

QDockWidget* MakeSideDock(const QString& caption, const char* objectName, QWidget* parent) {
  auto* dock = new QDockWidget(caption, parent);
  dock->setObjectName(objectName);
  dock->setFeatures(QDockWidget::DockWidgetMovable);  // resizable, never closed or floated
  // An empty framed area until the pane's own widget is set.
  auto* empty = new QFrame(dock);
  empty->setObjectName(QString(objectName) + "Placeholder");
  empty->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  empty->setBackgroundRole(QPalette::Base);
  empty->setAutoFillBackground(true);
  dock->setWidget(empty);
  return dock;
}

}  // namespace

CMainFrame::CMainFrame(std::string dataFolder, AdapterLister adapters, QWidget* parent)
    : CMainFrame(std::move(dataFolder), FrameSetup{.adapters = std::move(adapters)}, parent) {}

CMainFrame::CMainFrame(std::string dataFolder, FrameSetup setup, QWidget* parent)
    : QMainWindow(parent),
      dataFolder_(std::move(dataFolder)),
      adapters_(std::move(setup.adapters)),
      clock_(std::make_unique<platform::SteadyStoppableWait>()) {
  InitShellResources();
  setObjectName("CMainFrame");
  setWindowIcon(QIcon(":/plakor/plakor.png"));
  setContextMenuPolicy(Qt::NoContextMenu);  // no menu that would hide the panes or the toolbar
  resize(kFirstWindowSize);

  CreateActions();
  CreateMenus();
  CreateToolBar();
  // The idle text comes back whenever a prompt is cleared. No CAP/NUM/SCRL
  // indicators: Qt has no portable way to read the lock states.
  QStatusBar* bar = statusBar();
  connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
    if (message.isEmpty()) bar->showMessage(kIdleText);
  });
  bar->showMessage(kIdleText);
  airLabel_ = new QLabel(bar);
  airLabel_->setObjectName("AirLabel");
  airLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long account never widens the window; the whole text is in the tooltip.
  airLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addPermanentWidget(airLabel_, 1);
  CreateDocks();
  firstLayout_ = saveState();
  SetEditorForm(nullptr);

  ReadStoredAdapter();
  setWindowTitle(kFrameCaption);
  // The engine names a socket it cannot make or bind in a status line itself.
  engine_ = setup.socketMaker
                ? std::make_unique<CSendThread>(dataFolder_, *clock_, std::move(setup.socketMaker))
                : std::make_unique<CSendThread>(dataFolder_, *clock_);
  engine_->SetStatusLineTarget(*output_);
  // Another sender on the group and PID mixes with this one at the boxes:
  // listened for, as the headless sender does.
  engine_->SetGroupWatch(true);
  if (setup.configReader) engine_->SetConfigReader(std::move(setup.configReader));

  outcomeTimer_.setInterval(kOutcomePollMs);
  connect(&outcomeTimer_, &QTimer::timeout, this, &CMainFrame::ExplainRunOutcome);
  airTimer_.setInterval(kAirPollMs);
  connect(&airTimer_, &QTimer::timeout, this, &CMainFrame::RefreshAirLabel);
  airTimer_.start();

  if (setup.installPanes) setup.installPanes(*this);
  RestoreWorkspace();
  editingOnly_ = std::move(setup.editingOnly);
  takeSending_ = std::move(setup.takeSending);
  if (!editingOnly_.empty()) {
    setWindowTitle(QString(kFrameCaption) + " - " + QString::fromStdString(editingOnly_));
    output_->AddStatusLine(editingOnly_);
    UpdateCommandStates();
    ShowPublishedStatus();
    return;
  }
  Start();  // sending begins before the window first shows
}

CMainFrame::~CMainFrame() {
  if (stopper_.joinable()) stopper_.join();
  engine_.reset();  // joins a worker still running before the pane it writes to goes
}

void CMainFrame::CreateActions() {
  startAction_ = new QAction(QIcon(":/plakor/start.png"), "Start(&A)", this);
  startAction_->setObjectName("StartAction");
  startAction_->setToolTip(" Start running");
  connect(startAction_, &QAction::triggered, this, &CMainFrame::Start);

  stopAction_ = new QAction(QIcon(":/plakor/stop.png"), "Stop(&P)", this);
  stopAction_->setObjectName("StopAction");
  stopAction_->setToolTip(" Stop running");
  connect(stopAction_, &QAction::triggered, this, &CMainFrame::Stop);

  putOnAirAction_ = new QAction(style()->standardIcon(QStyle::SP_BrowserReload), "Reload(&R)", this);
  putOnAirAction_->setObjectName("PutOnAirAction");
  putOnAirAction_->setToolTip(" Put the stored changes on the air");
  connect(putOnAirAction_, &QAction::triggered, this, &CMainFrame::PutChangesOnAir);

  exitAction_ = new QAction("Exit(&E)", this);
  exitAction_->setObjectName("ExitAction");
  exitAction_->setMenuRole(QAction::QuitRole);
  connect(exitAction_, &QAction::triggered, this, &QWidget::close);

  ethernetAction_ = new QAction("Ethernet(&E)", this);
  ethernetAction_->setObjectName("EthernetAction");
  connect(ethernetAction_, &QAction::triggered, this, &CMainFrame::OpenNetworkSettings);

  resetLayoutAction_ = new QAction("Reset layout(&R)", this);
  resetLayoutAction_->setObjectName("ResetLayoutAction");
  connect(resetLayoutAction_, &QAction::triggered, this, &CMainFrame::ResetLayout);

  aboutAction_ = new QAction("About(&A)", this);
  aboutAction_->setObjectName("AboutAction");
  aboutAction_->setMenuRole(QAction::AboutRole);
  connect(aboutAction_, &QAction::triggered, this, &CMainFrame::ShowAbout);
}

void CMainFrame::CreateMenus() {
  QMenu* system = menuBar()->addMenu("System(&S)");
  system->setObjectName("SystemMenu");
  system->addAction(startAction_);
  system->addAction(stopAction_);
  system->addAction(putOnAirAction_);
  system->addSeparator();
  system->addAction(exitAction_);

  QMenu* setting = menuBar()->addMenu("Setting(&T)");
  setting->setObjectName("SettingMenu");
  setting->addAction(ethernetAction_);

  QMenu* view = menuBar()->addMenu("View(&V)");
  view->setObjectName("ViewMenu");
  view->addAction(resetLayoutAction_);

  QMenu* help = menuBar()->addMenu("Help(&H)");
  help->setObjectName("HelpMenu");
  help->addAction(aboutAction_);
}

void CMainFrame::CreateToolBar() {
  toolBar_ = addToolBar("标准");
  toolBar_->setObjectName("StandardToolBar");
  toolBar_->setIconSize(QSize(kToolButtonPixels, kToolButtonPixels));
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolBar_->addAction(startAction_);
  toolBar_->addAction(stopAction_);
  toolBar_->addAction(putOnAirAction_);
}

void CMainFrame::CreateDocks() {
  // Resizable only: a pane dropped onto another would become a tab, and
  // that layout would be saved with no way back.
  setDockOptions(dockOptions() & ~(QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks));
  // The status pane runs under the side panes, across the whole width.
  setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);

  output_ = new COutputWnd(this);
  catalogueDock_ = MakeSideDock("Advertise Type", "CataloguePane", this);
  channelDock_ = MakeSideDock("Program List", "ChannelPane", this);
  addDockWidget(Qt::BottomDockWidgetArea, output_);
  addDockWidget(Qt::RightDockWidgetArea, channelDock_);
  addDockWidget(Qt::LeftDockWidgetArea, catalogueDock_);
  resizeDocks({output_}, {kStatusPaneHeight}, Qt::Vertical);
  resizeDocks({catalogueDock_, channelDock_}, {kSidePaneWidth, kSidePaneWidth}, Qt::Horizontal);
}

void CMainFrame::SetEditorForm(QWidget* form) {
  if (form == nullptr) {
    form = new QWidget(this);
    form->setObjectName("EditorPlaceholder");
  }
  editorForm_ = form;
  setCentralWidget(form);  // deletes the placeholder or form it replaces
}

std::string CMainFrame::AdConfigPath() const { return engine_->ConfigPath(); }

void CMainFrame::ReadStoredAdapter() {
  if (const std::optional<std::string> stored = CRegedit().ReadAdapterSetting()) {
    adapter_.ApplyText(*stored);
  }
}

void CMainFrame::RestoreWorkspace() {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
  settings.beginGroup(kWorkspaceGroup);
  restoreGeometry(settings.value("geometry").toByteArray());
  restoreState(settings.value("state").toByteArray());
  settings.endGroup();
  // A layout saved by an older window may hold panes tabbed onto each other.
  for (QDockWidget* dock : {static_cast<QDockWidget*>(output_), catalogueDock_, channelDock_}) {
    if (!tabifiedDockWidgets(dock).isEmpty() || dock->isFloating()) {
      ResetLayout();
      break;
    }
  }
}

void CMainFrame::SaveWorkspace() const {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
  settings.beginGroup(kWorkspaceGroup);
  settings.setValue("geometry", saveGeometry());
  if (LayoutIsSqueezed())
    settings.remove("state");
  else
    settings.setValue("state", saveState());
  settings.endGroup();
}

bool CMainFrame::LayoutIsSqueezed() const {
  if (!isVisible()) return false;  // no sizes yet to judge
  return catalogueDock_->width() < kNarrowestSidePane ||
         channelDock_->width() < kNarrowestSidePane || output_->height() < kLowestStatusPane;
}

void CMainFrame::ResetLayout() {
  for (QDockWidget* dock : {static_cast<QDockWidget*>(output_), catalogueDock_, channelDock_}) {
    dock->setFloating(false);
    dock->show();
  }
  restoreState(firstLayout_);
  addDockWidget(Qt::BottomDockWidgetArea, output_);
  addDockWidget(Qt::RightDockWidgetArea, channelDock_);
  addDockWidget(Qt::LeftDockWidgetArea, catalogueDock_);
  resizeDocks({output_}, {kStatusPaneHeight}, Qt::Vertical);
  resizeDocks({catalogueDock_, channelDock_}, {kSidePaneWidth, kSidePaneWidth}, Qt::Horizontal);
}

void CMainFrame::ShowPublishedStatus() {
  // The process that sends says what it sends in its status file.
  const std::string path = platform::JoinPath(dataFolder_, std::string(kSenderStatusFileName));
  const auto fields = files::ReadStatusFile(path);
  const std::string pid = fields ? files::StatusValue(*fields, "pid") : std::string();
  publishedPid_ = pid;
  publisher_ = files::JudgePublisher(fields, files::FileAge(path).value_or(std::chrono::seconds(0)),
                                     files::ProcessLives(pid));
  if (publisher_ == files::PublisherState::kRunning) {
    supersededPid_.clear();
  } else if (publisher_ != files::PublisherState::kNoStatus && pid == supersededPid_) {
    // The sender that took over has not published yet: the file is its forerunner's.
    publisher_ = files::PublisherState::kNoStatus;
  }
  const std::string text =
      files::DescribePublishedStatus(publisher_, fields, takeSending_ ? "; Start sends from this window" : "");
  std::string caption = editingOnly_;
  switch (publisher_) {
    case files::PublisherState::kNoStatus:
      break;
    case files::PublisherState::kStopped:
      caption = "editing; the sending process " + pid + " stopped";
      break;
    case files::PublisherState::kGone:
      caption = "editing; the sending process " + pid + " is gone";
      break;
    case files::PublisherState::kRunning:
      // A sender started since the window opened is the one named.
      editingOnly_ = caption = files::EditingOnlyText(static_cast<pid_t>(std::stol(pid)));
      break;
  }
  const QString shown = uikit::FromUtf8OrGbk(text);
  if (airLabel_->text() != shown) {
    airLabel_->setText(shown);
    airLabel_->setToolTip(shown);
  }
  const bool sending = publisher_ == files::PublisherState::kRunning &&
                       files::StatusValue(*fields, "state") == "sending";
  const QString style = sending ? QString() : QString(kSilentStyle);
  if (airLabel_->styleSheet() != style) airLabel_->setStyleSheet(style);
  const QString title = QString(kFrameCaption) + " - " + QString::fromStdString(caption);
  if (windowTitle() != title) setWindowTitle(title);
}

bool CMainFrame::TakeOverSending() {
  ShowPublishedStatus();
  // Tried too when nothing was published (a sender that died before it
  // said anything): the sender role itself decides, and a sender that runs
  // holds it.
  if (publisher_ == files::PublisherState::kRunning || !takeSending_) return false;
  std::string heldBy;
  if (!takeSending_(heldBy)) {
    // A new sender came first: the window follows it.
    editingOnly_ = heldBy;
    supersededPid_ = publishedPid_;
    ShowPublishedStatus();
    return false;
  }
  editingOnly_.clear();
  setWindowTitle(kFrameCaption);
  output_->AddStatusLine("The sending process has ended; this window sends the stream now");
  UpdateCommandStates();
  return true;
}

void CMainFrame::RefreshAirLabel() {
  if (!editingOnly_.empty()) return ShowPublishedStatus();
  AirFacts facts;
  facts.running = running_ && !stopping_;
  facts.outcome = engine_->Outcome();
  facts.report = engine_->Report();
  facts.configPath = engine_->ConfigPath();
  if (facts.running) {
    // Measured from the moment sections go out, not across a build.
    if (facts.report.onAir) {
      rateMeter_.Sample(SendRateMeter::Clock::now(), engine_->DatagramsSent());
    } else {
      rateMeter_.Restart();
    }
    facts.sendFailure = engine_->SendFailure();
    facts.otherSender = engine_->OtherSenderNote();
    facts.achieved = rateMeter_.Rate();
    if (facts.report.onAir) {
      facts.changesNotOnAir = StoredChangesSince(engine_->FileVersionAtLastBuild(), facts.configPath);
    }
    if (RunEndedByItself(facts.outcome)) facts.fileNow = ConfigSilenceNow(facts.configPath);
  }
  const bool fileBack = facts.fileNow == SilenceReason::kConfigBack;
  if (fileBack != fileBack_) {
    fileBack_ = fileBack;
    UpdateCommandStates();
  }
  const AirStatus air = DescribeAir(facts);
  const QString shown = uikit::FromUtf8OrGbk(air.text);
  if (airLabel_->text() != shown) {
    airLabel_->setText(shown);
    airLabel_->setToolTip(shown);
  }
  const QString style = air.alarm ? QString(kSilentStyle) : QString();
  if (airLabel_->styleSheet() != style) airLabel_->setStyleSheet(style);
}

void CMainFrame::UpdateCommandStates() {
  const bool editingOnly = !editingOnly_.empty();  // both only say why
  startAction_->setEnabled(editingOnly || (!stopping_ && (!running_ || fileBack_)));
  stopAction_->setEnabled(editingOnly || (running_ && !stopping_));
  putOnAirAction_->setEnabled(!editingOnly && running_ && !stopping_);
}

void CMainFrame::SayWhyNothingStartsOrStops() {
  output_->AddStatusLine("Start and Stop act on nothing in this window: " + editingOnly_ +
                         ", which reads the saved files again by itself (--follow) or on SIGHUP");
}

void CMainFrame::Start() {
  if (!editingOnly_.empty() && !TakeOverSending()) return SayWhyNothingStartsOrStops();
  // A run that ended on its file is over: Start begins the next one.
  if (stopping_ || (running_ && !fileBack_)) return;
  running_ = true;
  fileBack_ = false;
  rateMeter_.Restart();
  output_->AddStatusLine(kStartLine);
  engine_->SetSendingAdapter(adapter_.Address());
  outcomeExplained_ = false;
  if (engine_->Start()) {
    outcomeTimer_.start();
  } else {
    // Stop then returns at once: there is no worker to wait for.
    output_->AddStatusLine("The sending thread could not be started; nothing goes out");
  }
  UpdateCommandStates();
  RefreshAirLabel();
}

void CMainFrame::Stop() {
  if (!editingOnly_.empty()) return SayWhyNothingStartsOrStops();
  if (!running_ || stopping_) return;
  running_ = false;
  output_->AddStatusLine(kStopLine);
  WaitForEngineEnd();
  UpdateCommandStates();
  RefreshAirLabel();
}

void CMainFrame::PutChangesOnAir() {
  if (!editingOnly_.empty() || !running_ || stopping_) return;
  if (engine_->Outcome() != RunOutcome::kSending) {
    // No ads on the air to keep: the files are read by a new run.
    Stop();
    Start();
    return;
  }
  output_->AddStatusLine(kReloadLine);
  rateMeter_.Restart();
  if (!engine_->ReloadOnAir()) output_->AddStatusLine("The reload could not be started; the ads on the air stay");
  RefreshAirLabel();
}

void CMainFrame::WaitForEngineEnd() {
  if (!stopping_) {
    stopping_ = true;
    outcomeTimer_.stop();
    UpdateCommandStates();
    // CSendThread::Stop joins the worker; it runs here so the UI thread stays free.
    stopper_ = std::thread([this] {
      engine_->Stop();
      QMetaObject::invokeMethod(this, [this] { OnEngineEnded(); }, Qt::QueuedConnection);
    });
  }
  QEventLoop loop;
  connect(this, &CMainFrame::engineEnded, &loop, &QEventLoop::quit);
  loop.exec();
}

void CMainFrame::OnEngineEnded() {
  stopper_.join();
  stopping_ = false;
  UpdateCommandStates();
  Q_EMIT engineEnded();
}

void CMainFrame::ExplainRunOutcome() {
  if (outcomeExplained_ || stopping_) return;
  const RunOutcome outcome = engine_->Outcome();
  if (outcome == RunOutcome::kNotStarted || outcome == RunOutcome::kBuilding) return;
  outcomeExplained_ = true;  // a run that sends needs no word
  outcomeTimer_.stop();
  const std::string why =
      DescribeRunOutcome(outcome, engine_->ConfigPath(), OutcomeReader::kStatusPane);
  if (!why.empty()) output_->AddStatusLine(why);
}

void CMainFrame::OpenNetworkSettings() {
  AdConfigFile ownConfig;
  ownConfig.SetFileName(AdConfigPath());
  CEthSetting dialog(adConfig_ != nullptr ? adConfig_ : &ownConfig, adapter_, adapters_, this);
  if (dialog.exec() == QDialog::Accepted && dialog.SendingChanged()) OfferRestart();
}

void CMainFrame::OfferRestart() {
  if (!running_ || stopping_) return;  // the next Start takes the change anyway
  const QMessageBox::StandardButton answer = QMessageBox::question(
      this, "Plakor", "The stream on the air still has the old speed and adapter. Restart sending now?",
      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer != QMessageBox::Yes) return;
  Stop();
  Start();
}

void CMainFrame::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (closing_) {  // a close is already waiting for the worker
    event->ignore();
    return;
  }
  if (running_ || stopping_) {
    // No status line, and the running flag keeps its value.
    closing_ = true;
    WaitForEngineEnd();
    closing_ = false;
  }
  SaveWorkspace();
  event->accept();
}

}  // namespace plakor::ui
