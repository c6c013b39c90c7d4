#include "plakor/ui/editor/CPlakorView.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/AdCodes.h"
#include "config/AdConfigKeys.h"
#include "engine/PictureReader.h"
#include "plakor/ui/editor/EditorText.h"
#include "plakor/ui/editor/DialogUnits.h"
#include "plakor/ui/editor/EntryCatalogue.h"
#include "plakor/ui/editor/FieldNumber.h"
#include "plakor/ui/preview/CPicturePreview.h"
#include "uikit/BoxText.h"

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
  if (width > 0) field->setFixedWidth(width);
  return field;
}

}  // namespace

CPlakorView::CPlakorView(AdConfigFile& config, QString dataFolder, QWidget* parent)
    : QWidget(parent), config_(config), dataFolder_(std::move(dataFolder)) {
  BuildControls();
}

void CPlakorView::BuildControls() {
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
  form->addWidget(pictureArea, 1);
  form->addSpacing(kEdgeGap);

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
  for (std::string_view name : kStbTypeNames) stbTypeList_->addItem(QString::fromLatin1(name));
  stbTypeList_->setCurrentIndex(0);
  line->addWidget(stbTypeList_);
  line->addSpacing(du.X(8));
  noteLabel_ = new QLabel(this);
  noteLabel_->setObjectName(QStringLiteral("noteLabel"));
  noteLabel_->setStyleSheet(QStringLiteral("color: #b00000;"));
  noteLabel_->setWordWrap(false);
  line->addWidget(noteLabel_, 1);

  connect(openButton_, &QPushButton::clicked, this, &CPlakorView::OpenPicture);
  connect(pathField_, &QLineEdit::textEdited, this, &CPlakorView::OnPathEdited);
  connect(posXField_, &QLineEdit::textEdited, this,
          [this] { OnNumberEdited(posXField_, adkey::kPosX); });
  connect(posYField_, &QLineEdit::textEdited, this,
          [this] { OnNumberEdited(posYField_, adkey::kPosY); });
  connect(durationField_, &QLineEdit::textEdited, this,
          [this] { OnNumberEdited(durationField_, adkey::kDuration); });
  connect(text1Field_, &QLineEdit::textEdited, this,
          [this] { OnTextEdited(text1Field_, adkey::kText1, QStringLiteral("Text1")); });
  connect(text2Field_, &QLineEdit::textEdited, this,
          [this] { OnTextEdited(text2Field_, adkey::kText2, QStringLiteral("Text2")); });
  // Only the operator's pick counts; the program's own selection writes nothing.
  connect(stbTypeList_, &QComboBox::activated, this, &CPlakorView::OnStbTypePicked);
}

QString CPlakorView::Note() const { return noteLabel_->text(); }

void CPlakorView::SetNote(const QString& note) { noteLabel_->setText(note); }

// Relative paths resolve as the engine resolves them when it sends.
std::string CPlakorView::ResolvePath(const std::string& path) const {
  return FilePictureReader(QFile::encodeName(dataFolder_).toStdString()).Resolve(path);
}

void CPlakorView::ShowPicture(const std::string& path) {
  const std::string resolvedBytes = ResolvePath(path);
  const QString resolved = DecodeFileName(resolvedBytes);
  // A picture that cannot be loaded leaves the area empty rather than
  // showing the previous entry's picture. Opened by its bytes: a GBK name
  // does not survive a trip through the shown text.
  if (!preview_->LoadPictureFile(resolvedBytes)) preview_->ReleasePicture();
  preview_->ShowPicture();
  emit pictureShown(resolved);
}

void CPlakorView::ShowEntry(int n) {
  boundEntry_ = n;
  SetNote({});
  const std::string path = config_.GetAdPath(n);
  pathField_->setText(DecodeFileName(path));
  ShowPicture(path);

  int posX = config_.GetPosX(n);
  int posY = config_.GetPosY(n);
  if (posX < 0 || posY < 0) posX = posY = 0;
  const std::string text1 = config_.GetAdText1(n);
  const std::string text2 = config_.GetAdText2(n);
  const int duration = std::max(config_.GetDuration(n), 0);
  int stbType = config_.GetStbType(n);
  if (stbType < 0 || stbType > CodeOf(StbType::kBoth)) stbType = CodeOf(StbType::kHd);

  posXField_->setText(QString::number(posX));
  posYField_->setText(QString::number(posY));
  text1Field_->setText(uikit::FromGbk(text1));
  text2Field_->setText(uikit::FromGbk(text2));
  durationField_->setText(QString::number(duration));
  stbTypeList_->setCurrentIndex(stbType);

  // The file's keys end as if every shown field had been written, but only
  // what differs is written, and the boxes hear of it once.
  const std::string section = adkey::AdSectionName(n);
  const std::vector<KeyEdit> edits = {
      {section, std::string(adkey::kPath), path},
      {section, std::string(adkey::kPicType), std::to_string(CodeOf(PictureTypeOf(path)))},
      {section, std::string(adkey::kPosX), std::to_string(posX)},
      {section, std::string(adkey::kPosY), std::to_string(posY)},
      {section, std::string(adkey::kText1), text1},
      {section, std::string(adkey::kText2), text2},
      {section, std::string(adkey::kDuration), std::to_string(duration)},
  };
  if (config_.StoreEdits(edits, EditRule::kOnlyDifferent, true) == StoreResult::kSaveFailed) {
    SetNote(kSaveFailedNote);
  }
}

void CPlakorView::Unbind() {
  boundEntry_ = kNoEntry;
  for (QLineEdit* field :
       {pathField_, posXField_, posYField_, durationField_, text1Field_, text2Field_}) {
    field->clear();
  }
  stbTypeList_->setCurrentIndex(0);
  preview_->ReleasePicture();
  SetNote({});
}

bool CPlakorView::StoreForBound(std::vector<KeyEdit> edits) {
  if (boundEntry_ <= 0) return false;
  if (config_.StoreEdits(edits, EditRule::kAlways, true) == StoreResult::kSaveFailed) {
    SetNote(kSaveFailedNote);
    return false;
  }
  SetNote({});
  return true;
}

void CPlakorView::OnNumberEdited(QLineEdit* field, std::string_view key) {
  if (boundEntry_ <= 0) return;
  const int value = ReadFieldNumber(field->text());
  StoreForBound({{adkey::AdSectionName(boundEntry_), std::string(key), std::to_string(value)}});
}

void CPlakorView::OnTextEdited(QLineEdit* field, std::string_view key, const QString& label) {
  if (boundEntry_ <= 0) return;
  const QString text = field->text();
  if (HoldsLineBreak(text)) {
    SetNote(label + QStringLiteral(": a line break cannot be stored; not saved."));
    return;
  }
  const auto bytes = uikit::ToGbk(text);
  if (!bytes) {
    SetNote(label + QStringLiteral(": the boxes' code page (GBK) cannot hold a character; not saved."));
    return;
  }
  if (bytes->size() > kMaxBoxTextBytes) {
    SetNote(label + QStringLiteral(": at most %1 bytes; not saved.").arg(kMaxBoxTextBytes));
    return;
  }
  StoreForBound({{adkey::AdSectionName(boundEntry_), std::string(key), *bytes}});
}

void CPlakorView::OnPathEdited() {
  if (boundEntry_ <= 0) return;
  const QString text = pathField_->text();
  const auto bytes = HoldsLineBreak(text) ? std::nullopt : EncodeFileName(text);
  if (!bytes) {
    SetNote(QStringLiteral("Path: this text cannot be stored as a file path; not saved."));
    return;
  }
  const std::string section = adkey::AdSectionName(boundEntry_);
  StoreForBound({{section, std::string(adkey::kPath), *bytes},
                 {section, std::string(adkey::kPicType), std::to_string(CodeOf(PictureTypeOf(*bytes)))}});
}

void CPlakorView::OnStbTypePicked(int index) {
  if (boundEntry_ <= 0 || index < 0) return;
  StoreForBound({{adkey::AdSectionName(boundEntry_), std::string(adkey::kStbType), std::to_string(index)}});
}

void CPlakorView::OpenPicture() {
  QFileDialog dialog(this, QStringLiteral("Open"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters({QStringLiteral("JPG(*.jpg)"), QStringLiteral("GIF(*.gif)"), QStringLiteral("BMP(*.bmp)")});
  dialog.setDefaultSuffix(QStringLiteral("jpg"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

  const QString chosen = dialog.selectedFiles().front();
  const auto encoded = HoldsLineBreak(chosen) ? std::nullopt : EncodeFileName(chosen);
  if (!encoded) {
    SetNote(QStringLiteral("Open: this file path cannot be stored; not saved."));
    return;
  }
  const std::string& path = *encoded;
  const std::string name = FileNameOf(path);
  pathField_->setText(chosen);
  SetNote({});

  if (catalogue_ != nullptr) {
    if (boundEntry_ > 0) {
      const std::string section = adkey::AdSectionName(boundEntry_);
      std::vector<KeyEdit> edits = {
          {section, std::string(adkey::kPath), path},
          {section, std::string(adkey::kPicType), std::to_string(CodeOf(PictureTypeOf(path)))}};
      if (catalogue_->ReplaceEntryPicture(boundEntry_, name)) {
        edits.push_back({section, std::string(adkey::kName), name});
      }
      // The path field's write and the relabel each tell the boxes: the
      // version advances twice, in the one save of this action.
      const int version =
          AdConfigFile::NextAdVersion(AdConfigFile::NextAdVersion(config_.GetAdVersion()));
      edits.push_back({std::string(adkey::kSystemSection), std::string(adkey::kAdVersion),
                       std::to_string(version)});
      if (config_.StoreEdits(edits, EditRule::kAlways, false) == StoreResult::kSaveFailed) {
        SetNote(kSaveFailedNote);
      }
    } else if (!catalogue_->AddEntryFromPicture(name, path, pendingAdType_)) {
      SetNote(QStringLiteral("Open: the new ad could not be stored."));
    }
  }
  ShowPicture(path);
}

}  // namespace plakor::ui
