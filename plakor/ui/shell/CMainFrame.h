#pragma once

// CMainFrame: the Plakor main window, which holds the panes and owns the engine.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QMainWindow>
#include <QTimer>

#include "common/files/StatusFile.h"
#include "common/sink/RunSocket.h"
#include "plakor/engine/AirStatus.h"
#include "plakor/ui/shell/AdapterList.h"
#include "plakor/ui/shell/SendingAdapter.h"

class QAction;
class QDockWidget;
class QLabel;
class QToolBar;

namespace platform {
class SteadyStoppableWait;
}  // namespace platform

namespace plakor {
class AdConfigFile;
class CSendThread;
}  // namespace plakor

namespace plakor::ui {

class COutputWnd;
class CMainFrame;

// What a frame is made with besides its data folder.
struct FrameSetup {
  // The Ethernet adapters for the network settings dialog.
  AdapterLister adapters = ListEthernetAdapters;
  // Fills the docks and the editor's place; runs after the panes exist and
  // before the first run starts, so the panes have loaded their files first.
  std::function<void(CMainFrame&)> installPanes{};
  // How the engine reads the ad configuration file; empty: from the file
  // (tests hold a build with their own).
  std::function<bool(const std::string& path, std::string& bytes)> configReader{};
  // Not empty when another process sends the folder's stream: the window
  // then only edits, shows this in its caption and pane, and sends nothing.
  std::string editingOnly{};
  // Takes this folder's sender role for the window, once the process that
  // sent has ended: true when taken; false with `heldBy` (the editingOnly
  // text naming who sends now) when another sender has it. Empty: the
  // window never sends while it only edits.
  std::function<bool(std::string& heldBy)> takeSending{};
  // Makes the engine's sending socket; empty: the network's (tests give
  // sockets that fail on cue).
  sink::SocketMaker socketMaker{};
};

inline constexpr const char* kFrameCaption = "Ravendel_ADV V1.07";

// The main window: menus, toolbar, status bar, the "Send Status" pane at the
// bottom, the "Advertise Type" and "Program List" docks at the sides and the
// ad editor's place in the middle. It owns the engine, starts a run as it
// is created, and stops it on Stop and on closing. Stop and closing wait for
// the worker in a local event loop, so the window keeps painting and the
// worker's status lines keep arriving while it ends.
class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  // `dataFolder` holds adv_config.ini (the --data-dir result). `adapters`
  // lists the Ethernet adapters for the network settings dialog.
  explicit CMainFrame(std::string dataFolder, AdapterLister adapters = ListEthernetAdapters,
                      QWidget* parent = nullptr);
  CMainFrame(std::string dataFolder, FrameSetup setup, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Docks the other panes fill with setWidget(); each starts as an empty frame.
  QDockWidget* CatalogueDock() const { return catalogueDock_; }
  QDockWidget* ChannelDock() const { return channelDock_; }
  COutputWnd* OutputWnd() const { return output_; }
  // The ad editor form in the middle; the frame takes ownership.
  void SetEditorForm(QWidget* form);
  QWidget* EditorForm() const { return editorForm_; }

  const std::string& DataFolder() const { return dataFolder_; }
  // The ad configuration file the engine and the dialog read.
  std::string AdConfigPath() const;
  SendingAdapter& Adapter() { return adapter_; }
  // The catalogue pane's file object, which the network settings dialog
  // then works on; none: the dialog opens the file on its own.
  void SetAdConfig(AdConfigFile* config) { adConfig_ = config; }

  // The Start and Stop commands. Start is offered while idle, Stop while
  // running; Stop returns once the worker has ended.
  void Start();
  void Stop();
  bool IsRunning() const { return running_; }
  // The "Reload" command: puts the stored changes on the air without a gap
  // (CSendThread::ReloadOnAir: the engine builds them while the old ads go on); offered while running.
  // SIGHUP does the same.
  void PutChangesOnAir();
  // Whether a Stop or a close is waiting for the worker right now.
  bool IsWaitingForEngine() const { return stopping_; }

  // The Ethernet and About commands; both modal.
  void OpenNetworkSettings();
  void ShowAbout();

  QAction* StartAction() const { return startAction_; }
  QAction* StopAction() const { return stopAction_; }
  QAction* PutOnAirAction() const { return putOnAirAction_; }
  QAction* ExitAction() const { return exitAction_; }
  QAction* EthernetAction() const { return ethernetAction_; }
  QAction* AboutAction() const { return aboutAction_; }
  QToolBar* StandardToolBar() const { return toolBar_; }
  QAction* ResetLayoutAction() const { return resetLayoutAction_; }
  // The status bar's account of the air: what is sent, or why nothing is.
  QLabel* AirLabel() const { return airLabel_; }
  // Reads the engine's report now rather than at the next tick.
  void RefreshAirLabel();
  // An editor beside another sending process: its bar and caption follow
  // what that process publishes.
  void ShowPublishedStatus();
  // View, Reset layout: the panes where they first were.
  void ResetLayout();

 Q_SIGNALS:
  // The worker of the run being stopped has ended.
  void engineEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateDocks();
  void ReadStoredAdapter();
  void RestoreWorkspace();
  void SaveWorkspace() const;
  bool LayoutIsSqueezed() const;
  void UpdateCommandStates();
  void SayWhyNothingStartsOrStops();
  // Stops the worker on a helper thread and runs a local event loop until
  // it has ended; a second caller joins the same wait.
  void WaitForEngineEnd();
  void OnEngineEnded();
  void ExplainRunOutcome();
  void OfferRestart();

  std::string dataFolder_;
  AdapterLister adapters_;
  SendingAdapter adapter_;
  std::unique_ptr<platform::SteadyStoppableWait> clock_;
  std::unique_ptr<CSendThread> engine_;  // after clock_: it paces on it

  COutputWnd* output_ = nullptr;
  QDockWidget* catalogueDock_ = nullptr;
  QDockWidget* channelDock_ = nullptr;
  QWidget* editorForm_ = nullptr;
  AdConfigFile* adConfig_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QAction* startAction_ = nullptr;
  QAction* stopAction_ = nullptr;
  QAction* putOnAirAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QAction* ethernetAction_ = nullptr;
  QAction* aboutAction_ = nullptr;
  QAction* resetLayoutAction_ = nullptr;
  QLabel* airLabel_ = nullptr;
  QByteArray firstLayout_;  // the docks as made, for Reset layout

  // Start in a window that only edits: sends from it once the process that
  // sent has ended, or says why not.
  bool TakeOverSending();

  std::function<bool(std::string&)> takeSending_;
  files::PublisherState publisher_ = files::PublisherState::kNoStatus;
  std::string publishedPid_;   // the pid= of the status file as last read
  std::string supersededPid_;  // an ended sender whose role another took first
  bool running_ = false;   // set by Start, cleared by Stop; not by a run ending itself
  std::string editingOnly_;  // FrameSetup::editingOnly: Start and Stop only say why
  bool stopping_ = false;  // a helper thread is stopping the worker
  bool closing_ = false;
  bool outcomeExplained_ = false;
  // The run ended on its file, and the file can be sent again: Start is offered.
  bool fileBack_ = false;
  SendRateMeter rateMeter_;
  std::thread stopper_;
  QTimer outcomeTimer_;
  QTimer airTimer_;
};

}  // namespace plakor::ui
