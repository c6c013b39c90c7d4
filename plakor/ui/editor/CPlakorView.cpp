/*
 * Holds the ad editor form: a picture preview above rows of fields for the path, position, show
 * duration, two texts and STB type, all tied to the ad entry that EntryBinding holds. The
 * binding's changed signal decides what is shown: a new binding fills the fields and shows and
 * checks the picture, a follow refills them and explains why, and a removal or unbinding clears
 * the form. Each operator edit is checked, then written through StoreForBound, which writes only
 * while the binding is writable, and the field is put back from the file when the store fails.
 * Open picks a picture, offering a new entry to the catalogue when none is bound and otherwise
 * saving path, picture type, name and the ad version together.
 */
#include "plakor/ui/editor/CPlakorView.h"

#include <QComboBox>
#include <QFile>
#include <QSignalBlocker>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "plakor/config/AdCodes.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/PictureCheck.h"
#include "plakor/config/PictureFacts.h"
#include "plakor/config/PictureMeter.h"
#include "plakor/config/PicturePath.h"
#include "common/files/BoundedFileReader.h"
#include "plakor/ui/editor/EditorText.h"
#include "plakor/ui/editor/DialogUnits.h"
#include "plakor/ui/editor/FieldNumber.h"
#include "plakor/ui/editor/PictureOpenDialog.h"
#include "plakor/ui/preview/CPicturePreview.h"
#include "common/ui/uikit/BoxText.h"

namespace plakor::ui {
namespace {

constexpr int kEdgeGap = 10;  // px: block above the bottom, picture above Open

QLabel* MakeLabel(const QString& text, QWidget* parent, int minWidth,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setMinimumWidth(minWidth);
  label->setAlignment(align);
  return label;
}

QLineEdit* MakeField(QWidget* parent, const char* objectName, int width) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QLatin1String(objectName));
  // A width of 0 leaves the width free; the path field uses that to take a minimum width and the
  // row's stretch instead.
  if (width > 0) field->setFixedWidth(width);
  return field;
}

}  // namespace

// The binding's signals are connected only after BuildControls, since their handlers write to the
// widgets it makes; a refused new entry reaches the form only as a note.
CPlakorView::CPlakorView(AdConfigFile& config, EntryBinding& binding, QString dataFolder, QWidget* parent)
    : QWidget(parent), config_(config), binding_(binding), dataFolder_(std::move(dataFolder)) {
  BuildControls();
  connect(&binding_, &EntryBinding::changed, this, &CPlakorView::OnBindingChanged);
  connect(&binding_, &EntryBinding::newEntryWanted, this, &CPlakorView::AddEntry);
  connect(&binding_, &EntryBinding::newEntryRefused, this, &CPlakorView::SetNote);
}

int CPlakorView::BoundEntry() const { return binding_.Number(); }

void CPlakorView::BuildControls() {
  // Every size below goes through du.X and du.Y, taken from this widget's font metrics, so the
  // layout scales with the font.
  const DialogUnits du(fontMetrics());
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, kEdgeGap);
  form->setSpacing(0);

  // The picture area: a grey-edged rectangle with the preview inside.
  auto* pictureArea = new QFrame(this);
  pictureArea->setObjectName(QStringLiteral("pictureArea"));
  pictureArea->setFrameShape(QFrame::Box);
  pictureArea->setStyleSheet(QStringLiteral("QFrame#pictureArea { border: 1px solid #a0a0a0; }"));
  auto* inside = new QVBoxLayout(pictureArea);
  inside->setContentsMargins(1, 1, 1, 1);
  preview_ = new CPicturePreview(pictureArea);
  preview_->setMinimumSize(1, 1);
  inside->addWidget(preview_);
  // Stretch 1 gives the picture area all the height the rows below do not need.
  form->addWidget(pictureArea, 1);
  form->addSpacing(kEdgeGap);

  // Each call adds a new row below the previous one, indented by du.X(left) on the left and
  // du.X(13) on the right.
  auto row = [&](int left) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(du.X(left), 0, du.X(13), 0);
    line->setSpacing(0);
    form->addLayout(line);
    return line;
  };

  // Open and the path field.
  QHBoxLayout* line = row(4);
  openButton_ = new QPushButton(QStringLiteral("Open"), this);
  openButton_->setObjectName(QStringLiteral("openButton"));
  openButton_->setMinimumWidth(du.X(50));
  line->addWidget(openButton_);
  line->addSpacing(du.X(10));
  pathField_ = MakeField(this, "pathField", 0);
  pathField_->setMinimumWidth(du.X(244));
  line->addWidget(pathField_, 1);
  form->addSpacing(du.Y(6));

  // Position X / Y, show duration.
  line = row(5);
  line->addWidget(MakeLabel(QStringLiteral("Position"), this, du.X(33)));
  line->addSpacing(du.X(2));
  line->addWidget(MakeLabel(QStringLiteral("X:"), this, du.X(9)));
  line->addSpacing(du.X(4));
  posXField_ = MakeField(this, "posXField", du.X(40));
  line->addWidget(posXField_);
  line->addSpacing(du.X(4));
  line->addWidget(MakeLabel(QStringLiteral("Y:"), this, du.X(9)));
  line->addSpacing(du.X(9));
  posYField_ = MakeField(this, "posYField", du.X(40));
  line->addWidget(posYField_);
  line->addSpacing(du.X(3));
  line->addWidget(MakeLabel(QStringLiteral("Show Duration"), this, du.X(54),
                            Qt::AlignRight | Qt::AlignVCenter));
  line->addSpacing(du.X(3));
  durationField_ = MakeField(this, "durationField", du.X(43));
  line->addWidget(durationField_);
  line->addSpacing(du.X(15));
  line->addWidget(MakeLabel(QStringLiteral("Second"), this, du.X(33)));
  line->addStretch(1);
  form->addSpacing(du.Y(6));

  // The two text lines.
  line = row(6);
  line->addWidget(MakeLabel(QStringLiteral("Text1"), this, du.X(45)));
  line->addSpacing(du.X(2));
  text1Field_ = MakeField(this, "text1Field", du.X(102));
  line->addWidget(text1Field_);
  line->addWidget(MakeLabel(QStringLiteral("Text2"), this, du.X(46), Qt::AlignRight | Qt::AlignVCenter));
  line->addSpacing(du.X(14));
  text2Field_ = MakeField(this, "text2Field", du.X(94));
  line->addWidget(text2Field_);
  line->addStretch(1);
  form->addSpacing(du.Y(3));

  // STB type, and the note of a refused change beside it.
  line = row(5);
  auto* stbLabel = MakeLabel(QStringLiteral("STB Type"), this, du.X(41));
  stbLabel->setObjectName(QStringLiteral("stbTypeLabel"));
  line->addWidget(stbLabel);
  line->addSpacing(du.X(7));
  stbTypeList_ = new QComboBox(this);
  stbTypeList_->setObjectName(QStringLiteral("stbTypeList"));
  stbTypeList_->setMinimumWidth(du.X(63));
  // Items follow kStbTypeNames in order, so an item's index is the STB type code: FillFields
  // selects by the stored code and OnStbTypePicked stores the picked index.
  for (std::string_view name : kStbTypeNames) stbTypeList_->addItem(QString::fromLatin1(name));
  stbTypeList_->setCurrentIndex(0);
  line->addWidget(stbTypeList_);
  line->addSpacing(du.X(8));
  infoLabel_ = new QLabel(this);
  infoLabel_->setObjectName(QStringLiteral("infoLabel"));
  // An ignored horizontal size policy keeps a long picture summary from widening the form.
  infoLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addWidget(infoLabel_, 1);

  // The note of a refused change: wraps inside the form, never widens it.
  line = row(5);
  noteLabel_ = new QLabel(this);
  noteLabel_->setObjectName(QStringLiteral("noteLabel"));
  noteLabel_->setStyleSheet(QStringLiteral("color: #b00000;"));
  noteLabel_->setWordWrap(true);
  noteLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  noteLabel_->hide();
  line->addWidget(noteLabel_, 1);

  connect(openButton_, &QPushButton::clicked, this, &CPlakorView::OpenPicture);
  connect(pathField_, &QLineEdit::textEdited, this, &CPlakorView::OnPathEdited);
  // A number is stored whole, when the field is left or Enter is pressed:
  // the digits on the way to it (6553 of 65536) are never written.
  connect(posXField_, &QLineEdit::editingFinished, this, [this] {
    OnNumberFinished(posXField_, adkey::kPosX, NumberField::kPosition, QStringLiteral("Position X"));
  });
  connect(posYField_, &QLineEdit::editingFinished, this, [this] {
    OnNumberFinished(posYField_, adkey::kPosY, NumberField::kPosition, QStringLiteral("Position Y"));
  });
  connect(durationField_, &QLineEdit::editingFinished, this, [this] {
    OnNumberFinished(durationField_, adkey::kDuration, NumberField::kDuration, QStringLiteral("Show Duration"));
  });
  // Sets the first enabled state and info text from the binding before any entry has been shown.
  UpdateEnabled();
  connect(text1Field_, &QLineEdit::textEdited, this,
          [this] { OnTextEdited(text1Field_, adkey::kText1, QStringLiteral("Text1")); });
  connect(text2Field_, &QLineEdit::textEdited, this,
          [this] { OnTextEdited(text2Field_, adkey::kText2, QStringLiteral("Text2")); });
  // Only the operator's pick counts; the program's own selection writes nothing.
  connect(stbTypeList_, &QComboBox::activated, this, &CPlakorView::OnStbTypePicked);
}

QString CPlakorView::Note() const { return noteLabel_->text(); }
QString CPlakorView::Info() const { return infoLabel_->text(); }

// An empty note hides the label, so its row takes no space.
void CPlakorView::SetNote(const QString& note) {
  noteLabel_->setText(note);
  noteLabel_->setVisible(!note.isEmpty());
}

// All editing controls follow Writable together; the info label shows the picture summary only
// while an entry is bound.
void CPlakorView::UpdateEnabled() {
  const bool writable = binding_.Writable();
  for (QWidget* field : std::initializer_list<QWidget*>{pathField_, posXField_, posYField_, durationField_,
                                                         text1Field_, text2Field_, stbTypeList_, openButton_}) {
    field->setEnabled(writable);
  }
  infoLabel_->setText(binding_.Bound() ? pictureInfo_ : kNoAdSelectedText);
}

// kRemoved clears the form first, since ClearForm empties the note, and only then sets the removal
// note.
void CPlakorView::OnBindingChanged(EntryBinding::Change change) {
  switch (change) {
    case EntryBinding::Change::kBound:
      ShowBoundEntry();
      return;
    case EntryBinding::Change::kFollowed:
      ShowFollowedEntry();
      return;
    case EntryBinding::Change::kRemoved:
      ClearForm();
      SetNote(kEntryRemovedNote);
      return;
    case EntryBinding::Change::kUnbound:
      ClearForm();
      return;
    case EntryBinding::Change::kWritable:
      UpdateEnabled();
      return;
    case EntryBinding::Change::kSaved:
      return;  // the form shows what was saved
  }
}

// Relative paths resolve as the engine resolves them when it sends.
std::string CPlakorView::ResolvePath(const std::string& path) const {
  // The data folder is turned into file-system bytes so that resolving works on the same kind of
  // bytes the stored path holds.
  return ResolvePicturePath(QFile::encodeName(dataFolder_).toStdString(), path);
}

// Reads the picture as the engine will and says what the boxes would meet.
void CPlakorView::CheckPicture(const std::string& path) {
  const PictureFileFacts facts = GatherPictureFacts(path, ResolvePath(path));
  const PictureReport report = plakor::CheckPicture(facts);
  pictureInfo_ = QString::fromStdString(report.summary);
  QStringList problems;
  // Each problem is decoded as UTF-8 or GBK and all are joined by spaces into the note; a report
  // without problems clears it, and UpdateEnabled then shows the new summary.
  for (const auto& problem : report.problems) problems << uikit::FromUtf8OrGbk(problem);
  SetNote(problems.join(QLatin1Char(' ')));
  UpdateEnabled();
}

void CPlakorView::ShowPicture(const std::string& path) {
  const std::string resolvedBytes = ResolvePath(path);
  // The decoded path is used only for the pictureShown signal.
  const QString resolved = DecodeFileName(resolvedBytes);
  // A picture that cannot be loaded leaves the area empty rather than
  // showing the previous entry's picture. Opened by its bytes: a GBK name
  // does not survive a trip through the shown text.
  if (!preview_->LoadPictureFile(resolvedBytes)) preview_->ReleasePicture();
  preview_->ShowPicture();
  emit pictureShown(resolved);
}

// BeginAdding comes first because OpenPicture, with no entry bound, offers the new entry with
// binding_.AddingType().
void CPlakorView::AddEntry(int adType) {
  binding_.BeginAdding(adType);
  OpenPicture();
  // Cancelled or refused: the previous binding stays.
  binding_.CancelAdding();
}

void CPlakorView::FillFields(int n) {
  const std::string path = config_.GetAdPath(n);
  pathField_->setText(DecodeFileName(path));
  int posX = config_.GetPosX(n);
  int posY = config_.GetPosY(n);
  // A negative X or Y sets both to 0: X = -1, Y = 30 shows 0 and 0. These values are only shown;
  // setText clears the modified flag, so OnNumberFinished stores none of them.
  if (posX < 0 || posY < 0) posX = posY = 0;
  const int duration = std::max(config_.GetDuration(n), 0);
  int stbType = config_.GetStbType(n);
  // A code outside 0 to the code of kBoth is shown as the kHd item.
  if (stbType < 0 || stbType > CodeOf(StbType::kBoth)) stbType = CodeOf(StbType::kHd);
  posXField_->setText(QString::number(posX));
  posYField_->setText(QString::number(posY));
  text1Field_->setText(uikit::FromGbk(config_.GetAdText1(n)));
  text2Field_->setText(uikit::FromGbk(config_.GetAdText2(n)));
  durationField_->setText(QString::number(duration));
  stbTypeList_->setCurrentIndex(stbType);
}

void CPlakorView::ShowBoundEntry() {
  // Clears the previous entry's note first; CheckPicture then puts the new picture's problems
  // there.
  SetNote({});
  const std::string path = binding_.Snapshot().path;
  FillFields(binding_.Number());
  ShowPicture(path);
  CheckPicture(path);

  // Showing writes nothing: only what the operator changes is stored.
  UpdateEnabled();
}

void CPlakorView::ShowFollowedEntry() {
  const EntryFollow& follow = binding_.LastFollow();
  const int n = binding_.Number();
  FillFields(n);  // the ad it follows has the picture shown
  QStringList said;
  // A moved entry is named by its new number n, as in "[pic-3]" for n = 3.
  if (follow.moved) said << QStringLiteral("The ad shown is now [pic-%1] in the file.").arg(n);
  if (const std::vector<std::string>& changed = follow.changedKeys; !changed.empty()) {
    QStringList keys;
    for (const std::string& key : changed) keys << QString::fromLatin1(key.data(), static_cast<int>(key.size()));
    said << QStringLiteral("Someone else changed %1 of this ad in the file; the file wins: the form shows it, "
                           "and your next change is made to it.")
                .arg(keys.join(QStringLiteral(", ")));
  }
  // With nothing to say, the note is left as it was.
  if (!said.isEmpty()) SetNote(said.join(QLatin1Char(' ')));
  UpdateEnabled();
}

void CPlakorView::ClearForm() {
  for (QLineEdit* field :
       {pathField_, posXField_, posYField_, durationField_, text1Field_, text2Field_}) {
    field->clear();
  }
  // The list goes back to its first item, and the picture and its summary are dropped, so
  // UpdateEnabled refreshes the info label from an empty summary.
  stbTypeList_->setCurrentIndex(0);
  preview_->ReleasePicture();
  pictureInfo_.clear();
  SetNote({});
  UpdateEnabled();
}

// A written or unchanged store clears any earlier refusal note; a failed save shows
// kSaveFailedNote.
void CPlakorView::OnStoreResult(StoreResult result) {
  switch (result) {
    case StoreResult::kWritten:
    case StoreResult::kUnchanged:
      SetNote({});
      return;
    case StoreResult::kSaveFailed:
      SetNote(kSaveFailedNote);
      return;
    case StoreResult::kEntryChanged: {
      // The form follows the file first; its note says what changed.
      SetNote({});
      binding_.ReportChangedElsewhere();
      const QString followed = Note();
      SetNote(followed.isEmpty() ? kEntryChangedNote : kEntryChangedNote + QLatin1Char(' ') + followed);
      return;
    }
  }
}

bool CPlakorView::StoreForBound(std::vector<KeyEdit> edits) {
  // Nothing is written while the binding is not writable, and no note is set for it; callers then
  // put the field back.
  if (!binding_.Writable()) return false;
  // A keystroke that leaves the stored text as it is writes nothing.
  const StoreResult result = config_.StoreEdits(edits, EditRule::kOnlyDifferent, true, &binding_.Snapshot());
  // Only a real write hands the binding the entry's new identity in the file's lines.
  if (result == StoreResult::kWritten) binding_.TakeSaved(config_.IdentityInLines(binding_.Number()));
  OnStoreResult(result);
  // True for written or unchanged, so callers put the field back only after a refused, failed or
  // changed store.
  return result == StoreResult::kWritten || result == StoreResult::kUnchanged;
}

void CPlakorView::RevertField(QLineEdit* field, std::string_view key) {
  if (!binding_.Bound()) return;
  const int n = binding_.Number();
  if (key == adkey::kPosX || key == adkey::kPosY || key == adkey::kDuration) {
    // Numbers read back from the file show a negative value as 0.
    int value = key == adkey::kDuration ? config_.GetDuration(n)
                                        : (key == adkey::kPosX ? config_.GetPosX(n) : config_.GetPosY(n));
    field->setText(QString::number(std::max(value, 0)));
  } else if (key == adkey::kPath) {
    field->setText(DecodeFileName(config_.GetAdPath(n)));
  } else {
    field->setText(uikit::FromGbk(key == adkey::kText1 ? config_.GetAdText1(n) : config_.GetAdText2(n)));
  }
}

void CPlakorView::OnNumberFinished(QLineEdit* field, std::string_view key, NumberField kind,
                                   const QString& label) {
  // Only what the operator typed since the form was filled is stored; a
  // field merely passed through writes nothing.
  if (!binding_.Bound() || !field->isModified()) return;
  // The flag is cleared before storing, so Enter followed by leaving the field stores the number
  // once, not twice.
  field->setModified(false);
  const NumberFieldRead read = ReadNumberField(field->text().toStdString(), kind);
  if (!read.value) {
    RevertField(field, key);
    // Example: an emptied Position X field gives "Position X: type a number; not saved.", and the
    // field already shows the stored value again.
    SetNote(label + QStringLiteral(": ") +
            (read.empty ? QStringLiteral("type a number") : QString::fromStdString(read.refusal)) +
            QStringLiteral("; not saved."));
    return;
  }
  if (!StoreForBound({{adkey::AdSectionName(binding_.Number()), std::string(key), std::to_string(*read.value)}})) {
    // The store's note is kept and shown again after the field is put back.
    const QString note = Note();
    RevertField(field, key);
    SetNote(note);
    return;
  }
  field->setText(QString::number(*read.value));  // as stored: "0042" is 42
}

// Runs on every keystroke, so each accepted change of the text is stored at once. The checks run
// in order: line breaks, conversion to GBK, then the GBK byte count. A refused text stays in the
// field unsaved, and the file keeps its last stored value.
void CPlakorView::OnTextEdited(QLineEdit* field, std::string_view key, const QString& label) {
  if (!binding_.Bound()) return;
  const QString text = field->text();
  if (HoldsLineBreak(text)) {
    SetNote(label + QStringLiteral(": a line break cannot be stored; not saved."));
    return;
  }
  const auto bytes = uikit::ToGbk(text);
  if (!bytes) {
    SetNote(label + kGbkRefusedNote);
    return;
  }
  // The limit counts GBK bytes, not characters: 128 two-byte characters make 256 bytes and are
  // refused.
  if (bytes->size() > kMaxBoxTextBytes) {
    SetNote(label + QStringLiteral(": at most %1 bytes; not saved.").arg(kMaxBoxTextBytes));
    return;
  }
  if (!StoreForBound({{adkey::AdSectionName(binding_.Number()), std::string(key), *bytes}})) {
    const QString note = Note();
    RevertField(field, key);
    SetNote(note);
  }
}

void CPlakorView::OnPathEdited() {
  if (!binding_.Bound()) return;
  const QString text = pathField_->text();
  // Line breaks are refused before encoding; the encoding is also given the bound entry's stored
  // path.
  const auto bytes = HoldsLineBreak(text) ? std::nullopt : EncodeFileNameLike(text, binding_.Snapshot().path);
  if (!bytes) {
    SetNote(QStringLiteral("Path: this text cannot be stored as a file path; not saved."));
    return;
  }
  if (bytes->size() > kMaxPathBytes) {
    // Reuses the refusal text for adding a picture, with "not added" replaced by "not saved".
    SetNote(QString::fromLatin1(AddRefusalText(AddRefusal::kPathTooLong).data()).replace(
        QStringLiteral("not added"), QStringLiteral("not saved")));
    return;
  }
  // The catalogue's item follows the saved path.
  const std::string section = adkey::AdSectionName(binding_.Number());
  // Path and picture type go in one store, and the type is derived from the new bytes, so the two
  // are written together.
  if (!StoreForBound({{section, std::string(adkey::kPath), *bytes},
                      {section, std::string(adkey::kPicType), std::to_string(CodeOf(PictureTypeOf(*bytes)))}})) {
    const QString note = Note();
    RevertField(pathField_, adkey::kPath);
    SetNote(note);
  }
}

void CPlakorView::OnStbTypePicked(int index) {
  if (!binding_.Bound() || index < 0) return;
  const int n = binding_.Number();
  if (!StoreForBound({{adkey::AdSectionName(n), std::string(adkey::kStbType), std::to_string(index)}})) {
    // When the pick is not stored, the stored code is selected again with the list's signals
    // blocked; an out-of-range code shows the first item.
    const QSignalBlocker quiet(stbTypeList_);
    int stored = config_.GetStbType(binding_.Number());
    stbTypeList_->setCurrentIndex(stored < 0 || stored > CodeOf(StbType::kBoth) ? 0 : stored);
  }
}

void CPlakorView::OpenPicture() {
  // The dialog is not opened while the catalogue cannot be read.
  if (!binding_.CatalogueReadable()) return;
  // First in the data folder, where relative paths start.
  const std::string dataFolder =
      dataFolder_.isEmpty() ? std::string(".") : QFile::encodeName(dataFolder_).toStdString();
  // The dialog starts in the folder used last, or in the data folder the first time; the folder is
  // remembered even when the dialog is cancelled.
  PictureOpenDialog dialog(openFolder_.empty() ? dataFolder : openFolder_, this);
  const int answer = dialog.exec();
  openFolder_ = dialog.Folder();
  if (answer != QDialog::Accepted) return;

  // The file's own bytes: a GBK name is stored as it is on disk.
  const std::string path = dialog.SelectedPath();
  // The string_view is given length 3 so that the NUL byte is one of the characters searched for;
  // a plain literal would end at it.
  if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    SetNote(QStringLiteral("Open: this file path cannot be stored; not saved."));
    return;
  }
  if (path.size() > kMaxPathBytes) {
    SetNote(QString::fromLatin1(AddRefusalText(AddRefusal::kPathTooLong).data()));
    return;
  }
  // Names are stored in the boxes' code page, like the texts.
  const std::size_t slash = path.rfind('/');
  // The name is the part after the last '/' of the chosen path, or the whole path, decoded from
  // file-system bytes and then converted to GBK.
  const auto name = uikit::ToGbk(DecodeFileName(slash == std::string::npos ? path : path.substr(slash + 1)));
  if (!name) {
    SetNote(QStringLiteral("Name") + kGbkRefusedNote);
    return;
  }
  if (!binding_.Bound()) {
    // The catalogue adds the new entry and binds it, which fills the form.
    binding_.OfferNewEntry(*name, path, binding_.AddingType());
    return;
  }
  const int n = binding_.Number();
  const std::string section = adkey::AdSectionName(n);
  const std::vector<KeyEdit> edits = {
      {section, std::string(adkey::kPath), path},
      {section, std::string(adkey::kPicType), std::to_string(CodeOf(PictureTypeOf(path)))},
      {section, std::string(adkey::kName), *name}};
  // The path field's write and the relabel each tell the boxes: the version
  // advances twice, in the one save of this action.
  const int version = AdConfigFile::NextAdVersion(AdConfigFile::NextAdVersion(config_.GetAdVersion()));
  std::vector<KeyEdit> all = edits;
  all.push_back({std::string(adkey::kSystemSection), std::string(adkey::kAdVersion), std::to_string(version)});
  // All four edits go in one StoreEdits call with EditRule::kAlways, so each one is written even
  // when it equals what the file holds, and all of them land in the single save.
  const StoreResult result = config_.StoreEdits(all, EditRule::kAlways, false, &binding_.Snapshot());
  OnStoreResult(result);
  if (result != StoreResult::kWritten) return;
  binding_.TakeSaved(config_.IdentityInLines(n));  // the catalogue relabels its item
  // After a real write, the path field, preview and picture check follow the new path; setText
  // does not emit textEdited, so OnPathEdited does not store the path a second time.
  pathField_->setText(DecodeFileName(path));
  ShowPicture(path);
  CheckPicture(path);
}

}  // namespace plakor::ui
