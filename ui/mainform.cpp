// SPDX-License-Identifier: MIT
#include "ui/mainform.h"

#include <exception>
#include <iostream>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTimer>

#include "kits/generation.h"
#include "kits/render_queue.h"
#include "kits/save_protocol.h"
#include "model/envelope.h"
#include "model/sound_file.h"
#include "platform/audio_output.h"
#include "platform/colour_depth.h"
#include "platform/help_viewer.h"
#include "platform/program_dir.h"
#include "platform/temp_path.h"
#include "synth/render.h"
#include "ui/display_texts.h"
#include "ui/edit_recorder.h"
#include "ui/envelope_editor.h"
#include "ui/envelope_geometry.h"
#include "ui/file_form.h"
#include "ui/fit_commands.h"
#include "ui/gen_form.h"
#include "ui/kit_exporter.h"
#include "ui/layout_table.h"
#include "ui/pictures.h"
#include "ui/pop_menu.h"
#include "ui/shape_widget.h"
#include "ui/widget_factory.h"

namespace boomforge {

namespace fs = std::filesystem;

namespace {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Builds the indexed form that IndexOf reads back: base "sliLev" and index 3 give "sliLev(3)".
std::string Name(std::string_view base, int index) {
  return std::string(base) + "(" + std::to_string(index) + ")";
}

// Index of an indexed control name such as "chkOn(3)" with base "chkOn", else -1.
int IndexOf(std::string_view control, std::string_view base) {
  // The shortest match is the base plus three characters: an opening bracket, one digit and a
  // closing bracket. "chkOn(3)" has 8 characters against a base of 5, so it just passes, while
  // "chkOn()" is turned down here and the digits below are never empty.
  if (control.size() < base.size() + 3 || control.substr(0, base.size()) != base ||
      control[base.size()] != '(' || control.back() != ')')
    return -1;
  // For "chkOn(3)" this starts at position 6 and takes 8 - 5 - 2 = 1 character, the "3". With
  // "(12)" the loop makes 1, then 1 * 10 + 2 = 12.
  const std::string_view digits = control.substr(base.size() + 1, control.size() - base.size() - 2);
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Packs the modifiers into bits, so that combinations stay distinct: Shift with Ctrl gives 1 + 2 =
// 3, and all three keys give 7.
int ShiftState(Qt::KeyboardModifiers modifiers) {
  return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
         (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) |
         (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

}  // namespace

void SectionCheckBox::paintEvent(QPaintEvent*) {
  // Drawn on whole pixels, so that every section's caption and its underline look
  // alike whatever the height of its box.
  QStylePainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  // The caption is set aside first and then cleared, so that the indicator's copy of the option
  // carries no text and the caption is drawn by hand below.
  option.text.clear();
  QStyleOptionButton indicator = option;
  indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
  p.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

  QFont plain = font();
  // The font's own underline goes off because the line is painted separately; otherwise both would
  // show.
  plain.setUnderline(false);
  p.setFont(plain);
  const QFontMetrics metrics(plain);
  const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
  // The text line is centred in the contents with whole-number division: a contents height of 20
  // and a font height of 13 give an offset of 7 / 2 = 3 pixels.
  const QRect line(contents.left(), contents.top() + (contents.height() - metrics.height()) / 2,
                   contents.width(), metrics.height());
  p.setClipRect(contents);
  style()->drawItemText(&p, line, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                        caption, QPalette::WindowText);
  // One pixel below the baseline: with an ascent of 10 the rule starts 11 pixels under the top of
  // the text line.
  const int underlineTop = line.top() + metrics.ascent() + 1;
  p.fillRect(QRect(line.left(), underlineTop, metrics.horizontalAdvance(caption),
                   layout::kSectionUnderline),
             palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                             QPalette::WindowText));
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The frame reaches one pixel past the text on either side, hence left - 1 together with width
    // + 2.
    focus.rect = QRect(line.left() - 1, line.top(),
                       metrics.horizontalAdvance(VisibleCaption(caption)) + 2, line.height());
    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

// Other buttons are accepted without reaching the base class, so they neither toggle the box nor
// pass on to the parent widget.
void SectionCheckBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    QCheckBox::mousePressEvent(event);
  else
    event->accept();
}

// The base class comes first, because a left release toggles the box there and the toggled handler
// writes the new tick into the sound. SectionBoxReleased, reached through the signal below, reads
// that field and would otherwise see the old tick.
void SectionCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    QCheckBox::mouseReleaseEvent(event);
  else
    event->accept();
  emit released(event->button());
}

// The order of construction matters. The controls must exist before they are bound, the editor
// before ShowSound runs the control handlers that call it, and the widgets used by eventFilter
// before the filter goes on the application. The recorder comes last, once the first sound is on
// display.
MainForm::MainForm(Program& program, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      program_(program),
      audio_(std::make_unique<AudioOutput>()) {
  setObjectName("mainform");
  setWindowTitle(Utf8(kStartCaption));
  setWindowIcon(WindowIcon());
  SetBackground(this, layout::kLightGrey);
  // Greyed text stays legible on every panel: dark grey, which the style etches with white.
  QPalette greyed = palette();
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    greyed.setColor(QPalette::Disabled, role, ColourFromBgr(layout::kDarkGrey));
  greyed.setColor(QPalette::Disabled, QPalette::Light, ColourFromBgr(layout::kWhite));
  setPalette(greyed);
  setFixedSize(layout::Pixels(layout::kClientWidth), layout::Pixels(layout::kClientHeight));
  // The client area goes at the start-up position; a window manager puts its frame around it.
  setGeometry(layout::Pixels(layout::kScreenLeft), layout::Pixels(layout::kScreenTop), width(),
              height());

  // The dialogs go through these callables, which can be replaced from outside. Code that uses
  // reportError, showMessage or askName tests for an empty one first, but askQuestion is called
  // untested and must stay set.
  reportError = [this](const QString& text) {
    QMessageBox::warning(this, windowTitle(), text);
  };
  showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
  askQuestion = [this](const QString& text, const QString& title, QMessageBox::Icon icon) {
    QMessageBox box(icon, title, text, QMessageBox::Ok | QMessageBox::Cancel, this);
    return box.exec() == QMessageBox::Ok;
  };
  askName = [this](const QString& suggested, const QString& caption) {
    return RunFileForm(this, suggested, caption);
  };

  CreateControls();
  popMenu = new PopMenu(this);
  editor_ = std::make_unique<EnvelopeEditor>(program_, *popMenu, this);
  // Envelopes have no entry in bindings_, so the editor reports its edits through this callback
  // instead of through ControlChanged.
  editor_->markChanged = [this](int section) { MarkChanged(section); };
  // The editor's own widgets join the table here, so that Control() finds them by name like the
  // ones made in CreateControls.
  controls_["envbox"] = editor_->envbox;
  controls_["envlab"] = editor_->envlab;
  controls_["txtEnvRange"] = editor_->txtEnvRange;
  controls_["imgEnvSel"] = editor_->imgEnvSel;
  controls_["imgEnvRange"] = editor_->imgEnvRange;
  connect(popMenu->mnuDelete, &QAction::triggered, this, &MainForm::DeleteFileChosen);
  connect(popMenu->mnuNewKit, &QAction::triggered, this, &MainForm::NewKitChosen);
  connect(popMenu->mnuMakeWAVs, &QAction::triggered, this, &MainForm::GenerateWavsChosen);
  connect(popMenu->mnuDeleteWAVs, &QAction::triggered, this, &MainForm::DeleteWavsChosen);
  exporter_ = new KitExporter(this);
  connect(popMenu->mnuExportKit, &QAction::triggered, this, &MainForm::ExportKitChosen);
  new FitCommands(*this);
  // Must come before ShowSound, which walks bindings_ and would show nothing while it is empty.
  BindControls();
  SetTabOrder();
  ShowSound();
  butPlay->setFocus();
  // On the application, the filter sees events of other widgets too, so eventFilter has to test
  // which window a widget belongs to before it acts.
  qApp->installEventFilter(this);
  recorder_ = std::make_unique<EditRecorder>(*this);
}

// Taken off before the members are destroyed, so that events raised while the form comes down no
// longer enter eventFilter, which uses those members.
MainForm::~MainForm() { qApp->removeEventFilter(this); }

template <typename T>
T* MainForm::Named(std::string_view name) const {
  // Gives null both for an unknown name and for a widget of another type, since qobject_cast
  // passes null through.
  return qobject_cast<T*>(Control(name));
}

QWidget* MainForm::Control(std::string_view name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

// Panels are made first, then lines, then controls. Siblings stack in the order of creation, so
// the panels stay behind what lies on them. The named members are filled in afterwards by looking
// up the table, and only then can signals be connected to them.
void MainForm::CreateControls() {
  auto add = [this](std::string_view name, QWidget* widget) {
    // emplace keeps the first widget if a name comes twice, so names in the layout tables must be
    // unique for Control() to find each one.
    controls_.emplace(std::string(name), widget);
  };
  for (const layout::Panel& p : layout::MainPanels()) {
    auto* panel = new ShapeWidget(this, ColourFromBgr(p.colour), ColourFromBgr(p.border));
    panel->setObjectName(Utf8(p.name));
    panel->setGeometry(PixelRect(p.left, p.top, p.width, p.height));
    // "Shape1(2)" goes to slot 2. A name without that form gives -1, which the cast turns into a
    // huge index, and at() then throws instead of writing outside the array.
    Shape1.at(static_cast<size_t>(IndexOf(p.name, "Shape1"))) = panel;
    add(p.name, panel);
  }
  for (const layout::Line& l : layout::MainLines()) {
    auto* line = new ShapeWidget(this, ColourFromBgr(l.colour), QColor());
    line->setObjectName(Utf8(l.name));
    line->setGeometry(PixelRect(l));
    add(l.name, line);
  }
  for (const layout::Control& c : layout::MainControls()) {
    QWidget* widget = nullptr;
    // Only names of the form "chkOn(i)" become section boxes; the index is captured so that one
    // slot serves them all.
    if (const int i = IndexOf(c.name, "chkOn"); i >= 0) {
      auto* box = new SectionCheckBox(CaptionText(c), this);
      SetUpControl(c, box);
      chkOn.at(static_cast<size_t>(i)) = box;
      connect(box, &SectionCheckBox::released, this,
              [this, i](Qt::MouseButton button) { SectionBoxReleased(i, button); });
      widget = box;
    } else {
      widget = CreateControl(c, this);
    }
    add(c.name, widget);
  }
  for (int i = 0; i < kLevelCount; ++i) {
    sliLev.at(static_cast<size_t>(i)) = Named<QScrollBar>(Name("sliLev", i));
    txtLev.at(static_cast<size_t>(i)) = Named<QLabel>(Name("txtLev", i));
  }
  sliTDroop = Named<QScrollBar>("sliTDroop");
  sliNSlope = Named<QScrollBar>("sliNSlope");
  sliNdF = Named<QScrollBar>("sliNdF");
  sliNdF2 = Named<QScrollBar>("sliNdF2");
  sliDist = Named<QScrollBar>("sliDist");
  sliOParam = Named<QScrollBar>("sliOParam");
  comment = Named<QLineEdit>("comment");
  kitList = Named<QComboBox>("kitList");
  fileList = Named<QListWidget>("fileList");
  chkOTrack1 = Named<QCheckBox>("chkOTrack1");
  chkOTrack2 = Named<QCheckBox>("chkOTrack2");
  chkOFilter = Named<QCheckBox>("chkOFilter");
  MasterFilter = Named<QCheckBox>("MasterFilter");
  Label1 = Named<QLabel>("Label1");
  Label4 = Named<QLabel>("Label4");
  txtOParam = Named<QLabel>("txtOParam");
  txtDist = Named<QLabel>("txtDist");
  warning = Named<QLabel>("warning");
  butPlay = Named<QPushButton>("butPlay");
  butLoad = Named<QPushButton>("butLoad");
  butSave = Named<QPushButton>("butSave");
  butHelp = Named<QPushButton>("butHelp");
  butExit = Named<QPushButton>("butExit");
  nothing = Named<QPushButton>("nothing");

  warning->setPixmap(WarningPixmap());
  warning->hide();
  butPlay->setDefault(true);
  fileList->setSortingEnabled(false);  // the kit lists its entries in the list's order
  fileList->setSelectionMode(QAbstractItemView::SingleSelection);
  comment->installEventFilter(this);
  connect(comment, &QLineEdit::textChanged, this, &MainForm::ShowCommentTip);
  fileList->viewport()->installEventFilter(this);

  connect(butPlay, &QPushButton::clicked, this, &MainForm::PlayClicked);
  connect(butLoad, &QPushButton::clicked, this, &MainForm::LoadClicked);
  connect(butSave, &QPushButton::clicked, this, &MainForm::SaveClicked);
  connect(butHelp, &QPushButton::clicked, this, &MainForm::HelpClicked);
  connect(butExit, &QPushButton::clicked, this, &MainForm::ExitClicked);
  connect(kitList, &QComboBox::currentIndexChanged, this, &MainForm::KitChosen);
  // Row -1 arrives when the selection is cleared, as FunctionKey does, and must not count as a
  // choice.
  connect(fileList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) EntryChosen(row);
  });
  // A click on the entry that is chosen already plays it again.
  connect(fileList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // A click that moves the current row has already played through currentRowChanged. With row 2
    // current, a click on row 5 plays once there and is skipped here, since 5 is not 2; a click on
    // row 2 raises no row change and plays here.
    if (fileList->row(item) == rowBeforePress_) EntryChosen(rowBeforePress_);
  });
  connect(fileList, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { EntryChosen(fileList->row(item)); });
}

// Works in three passes: one binding for each table row that has a control, then read-outs and
// special handlers attached to those bindings, then the signals. From then on a user's change
// writes the field in the sound first and runs ControlChanged second, so handlers can read the new
// value from the sound.
void MainForm::BindControls() {
  for (const ParameterInfo& info : ParameterTable()) {
    if (info.kind == ParamKind::Envelope) continue;
    if (QWidget* widget = Control(info.control)) bindings_.push_back({&info, widget, nullptr, nullptr, {}});
  }
  for (const Readout& r : Readouts()) {
    const ParameterInfo* info = FindControl(r.control);
    // The result is used without a test, so each read-out must name a control that the loop above
    // has bound.
    Binding* b = BindingOf(Control(r.control));
    b->readout = Named<QLabel>(r.label);
    b->readoutText = r.text;
    // The read-out fits its widest text, not only its text at start.
    QStringList texts;
    // Both ends count: a range of 0 to 100 yields 101 texts to fit.
    for (int v = info->minimum; v <= info->maximum; ++v) texts << Utf8(r.text(v));
    FitFont(b->readout, texts);
  }
  for (int i = 0; i < kSectionCount; ++i)
    BindingOf(chkOn.at(static_cast<size_t>(i)))->handler = [this, i] { SectionBoxClicked(i); };
  BindingOf(Control("comOMethod"))->handler = [this] { MethodChanged(); };
  // Ticking the box brings up the filter envelope; unticking leaves the selected envelope as it
  // is.
  BindingOf(chkOFilter)->handler = [this] {
    if (program_.sound.chkOFilter != 0) editor_->SelectEnvelope(kEnvFilter);
  };
  BindingOf(MasterFilter)->handler = [this] { MasterFilterClicked(); };

  // The handlers below keep this reference, so a new sound has to be written into the same object,
  // and that object must outlive the connections.
  SoundParameters& sound = program_.sound;
  for (size_t n = 0; n < bindings_.size(); ++n) {
    const ParameterInfo* row = bindings_[n].info;
    QWidget* widget = bindings_[n].widget;
    // Holds the position rather than a pointer, so it survives a reallocation of bindings_, but
    // the order of the entries must not change after this.
    const auto changed = [this, n] { ControlChanged(bindings_[n]); };
    switch (row->kind) {
      case ParamKind::Tick:
        connect(static_cast<QCheckBox*>(widget), &QCheckBox::toggled, this,
                [row, &sound, changed](bool checked) {
                  row->intField(sound) = checked ? 1 : 0;
                  changed();
                });
        break;
      case ParamKind::Scroll: {
        auto* bar = static_cast<QScrollBar*>(widget);
        // The range is set before the signal is connected. Were it the other way round, a bar
        // moving its value into the new range would write that value into the sound.
        bar->setRange(row->minimum, row->maximum);
        bar->setSingleStep(row->smallStep);
        bar->setPageStep(row->largeStep);
        connect(bar, &QScrollBar::valueChanged, this, [row, &sound, changed](int value) {
          row->intField(sound) = value;
          changed();
        });
        break;
      }
      case ParamKind::List:
        connect(static_cast<QComboBox*>(widget), &QComboBox::currentIndexChanged, this,
                [row, &sound, changed](int index) {
                  if (index < 0) return;  // the list was emptied
                  row->intField(sound) = index;
                  changed();
                });
        break;
      case ParamKind::Text:
        connect(static_cast<QLineEdit*>(widget), &QLineEdit::textChanged, this,
                [row, &sound, changed](const QString& text) {
                  row->textField(sound) = text.toStdString();
                  changed();
                });
        break;
      case ParamKind::Envelope: break;
    }
  }
}

// The pointer leads into the vector and lasts only until bindings_ grows. Returns null for a
// widget without a binding.
MainForm::Binding* MainForm::BindingOf(const QWidget* widget) {
  for (Binding& b : bindings_)
    if (b.widget == widget) return &b;
  return nullptr;
}

void MainForm::SetTabOrder() {
  QWidget* previous = nullptr;
  for (const std::string_view name : layout::MainTabOrder()) {
    QWidget* widget = Control(name);
    // Control() must find each name in the tab order, since the widget is used here without a
    // test.
    widget->setFocusPolicy(Qt::StrongFocus);
    if (previous) setTabOrder(previous, widget);
    previous = widget;
  }
  // In the order, but Tab passes them by.
  butLoad->setFocusPolicy(Qt::ClickFocus);
  butSave->setFocusPolicy(Qt::ClickFocus);
}

void MainForm::ShowControl(const Binding& b) {
  const ParameterInfo& info = *b.info;
  // Showing a value must not write it back. A bar that ends at 100 shows 120 as 100; with signals
  // on, its handler would put that 100 into the sound.
  const QSignalBlocker blocker(b.widget);
  switch (info.kind) {
    case ParamKind::Tick:
      static_cast<QCheckBox*>(b.widget)->setChecked(info.IntValue(program_.sound) != 0);
      break;
    case ParamKind::Scroll:
      static_cast<QScrollBar*>(b.widget)->setValue(info.IntValue(program_.sound));
      break;
    case ParamKind::List:
      static_cast<QComboBox*>(b.widget)->setCurrentIndex(info.IntValue(program_.sound));
      break;
    case ParamKind::Text:
      static_cast<QLineEdit*>(b.widget)->setText(Utf8(info.TextValue(program_.sound)));
      static_cast<QLineEdit*>(b.widget)->setCursorPosition(0);  // a long comment shows its start
      break;
    case ParamKind::Envelope: break;
  }
}

// ShowControl is silent, so ControlChanged is called by hand for each control. That also refreshes
// the read-outs and enabled states that depend on a value which happens to be the same as before.
void MainForm::ShowSound() {
  for (const Binding& b : bindings_) {
    ShowControl(b);
    ControlChanged(b);
  }
  // Needed explicitly, because the blocked textChanged signal did not reach the tip.
  ShowCommentTip();
}

// Brings text boxes back in line after a render, which may have altered text fields of the sound.
// Boxes that already agree are left alone, so their cursor and selection survive.
void MainForm::ShowRewrittenTexts() {
  for (const Binding& b : bindings_) {
    if (b.info->kind != ParamKind::Text) continue;
    auto* box = static_cast<QLineEdit*>(b.widget);
    const QString text = Utf8(b.info->TextValue(program_.sound));
    if (box->text() == text) continue;
    // The recorder is given the text still in the box, so this call has to come before setText
    // replaces it.
    recorder_->TextRewritten(*b.info, box->text().toStdString());
    const QSignalBlocker blocker(box);
    box->setText(text);
  }
}

// The change handling of each control, after its field has been written.
void MainForm::ControlChanged(const Binding& b) {
  if (b.info->marksChanged) MarkChanged(b.info->section);
  if (b.readout) b.readout->setText(Utf8(b.readoutText(b.info->IntValue(program_.sound))));
  if (b.handler) b.handler();
}

void MainForm::MarkChanged(int section) {
  // An edit that does not make the render stale leaves both the warning sign and the finished WAV
  // as they are.
  if (!RenderIsStale(program_.sound, section)) return;
  warning->hide();
  program_.engine.WavUpToDate = false;
  // Clearing WavUpToDate is not enough during a render, so the edit is noted here as well;
  // RenderIfChanged looks at it after RenderSound returns.
  if (rendering_) changedDuringRender_ = true;
}

// Depends on both the sound and the render state, so it has to be called again after either
// changes. RenderIfChanged does so after setting and after clearing rendering_.
void MainForm::SetPlayEnabled() { butPlay->setEnabled(HasSource(program_.sound) && !rendering_); }

// Runs for every change of the tick, by mouse, keyboard or ShowSound, whereas SectionBoxReleased
// answers the mouse alone.
void MainForm::SectionBoxClicked(int i) {
  SetPlayEnabled();
  if (i == kSectionTone) {
    const bool tone = program_.sound.chkOn[kSectionTone] != 0;
    chkOTrack1->setEnabled(tone);
    chkOTrack2->setEnabled(tone);
  }
}

void MainForm::SectionBoxReleased(int i, Qt::MouseButton button) {
  if (i >= kSectionDistortion) return;
  // A left click that has just unticked the box keeps the current envelope. The other buttons do
  // not toggle, and they select the section's envelope whether it is ticked or not.
  if (program_.sound.chkOn.at(static_cast<size_t>(i)) != 0 || button != Qt::LeftButton)
    editor_->SelectEnvelope(SectionEnvelope(i));
}

void MainForm::MasterFilterClicked() {
  if (program_.sound.MasterFilter != 0) {
    // The box is only greyed: its tick and its field in the sound stay, and apply again once
    // MasterFilter is off.
    chkOFilter->setEnabled(false);
    editor_->SelectEnvelope(kEnvFilter);
  } else {
    chkOFilter->setEnabled(true);
  }
}

void MainForm::MethodChanged() {
  editor_->ShowEnvelopeTitle(program_.CurrentEnvelope);
  editor_->DrawAllEnvelopes();
  editor_->DrawEnvelope(program_.CurrentEnvelope, true);
}

void MainForm::FillLists() {
  for (const ParameterInfo& info : ParameterTable()) {
    if (info.kind != ParamKind::List) continue;
    auto* list = Named<QComboBox>(info.control);
    QStringList texts;
    for (const std::string_view text : info.listTexts) texts << Utf8(text);
    {
      const QSignalBlocker blocker(list);
      list->clear();
      list->addItems(texts);
      // Adding items to an empty list makes the first one current. Going back to -1 while signals
      // are blocked makes the later move to 0 a real change, which is what raises the handler.
      list->setCurrentIndex(-1);
    }
    FitFont(list, texts);
    // The handler writes 0 into the sound's field, so this must run before a sound is loaded, as
    // it does in StartUp, or the loaded choice would be lost.
    list->setCurrentIndex(0);  // raises the list's selection handling
  }
}

// Works in one direction only: with grey false the panels and controls keep the colours they were
// created with, though the editor is told in either case.
void MainForm::ApplyColourScheme(bool grey) {
  if (grey) {
    for (ShapeWidget* panel : Shape1) panel->SetFill(ColourFromBgr(layout::kLightGrey));
    for (const layout::Control& c : layout::MainControls())
      if (c.tinted) SetBackground(Control(c.name), layout::kLightGrey);
  }
  editor_->SetGreyScheme(grey);
}

// A step that throws loses only its own remainder. The order counts: the lists are filled before
// the sound on the command line is loaded, because filling them resets their fields.
void MainForm::StartUp(const std::string& commandLine) {
  // Each step reports its own failure and start-up goes on.
  auto step = [this](const auto& run) {
    try {
      run();
    } catch (const std::exception& e) {
      if (reportError) reportError(QString::fromUtf8(e.what()));
    }
  };
  step([this] {
    rememberedSize_ = size();
    setFixedSize(rememberedSize_);
  });
  step([this] { ApplyColourScheme(UsesGreyScheme(DisplayColourCount())); });
  step([this] {
    SetStartupEnvelopes(program_.envelopes);
    program_.CurrentEnvelope = kEnvTone;
    editor_->DrawAllEnvelopes();
  });
  step([this] { FillLists(); });
  step([this] { FillKitList(); });
  step([this] {
    // The scratch directory wins when one is set; otherwise the temporary WAV goes beside the
    // program.
    const auto& dir = program_.scratchDir.empty() ? program_.programDir : program_.scratchDir;
    program_.TempWavPath = MakeTempPath(dir).string();
  });
  if (!commandLine.empty()) {
    step([this, &commandLine] {
      LoadSound(commandLine);
      editor_->DrawAllEnvelopes();
    });
  }
  // Comes after the load so that the caption handed over is the one LoadSound has set.
  recorder_->Start(windowTitle().toStdString());
}

// Shows the controls and the caption but does not redraw the envelopes; both callers do that with
// DrawAllEnvelopes. On failure the warning appears and the caption falls back to the program's
// title.
bool MainForm::LoadSound(const std::string& path) {
  if (!LoadSoundFile(path, program_.sound, program_.envelopes)) {
    ShowWarning();
    setWindowTitle(Utf8(kAppTitle));
    return false;
  }
  ShowSound();
  setWindowTitle(Utf8(LoadedCaption(path)));
  return true;
}

void MainForm::ApplySoundEdit(const SoundParameters& sound, const EnvelopeTable& envelopes,
                              const std::string& caption) {
  recorder_->ApplyAsEdit(sound, envelopes, caption);
}

std::string MainForm::AskName(const std::string& suggested, const QString& caption) {
  // The name is kept in program_ as well as returned, and it is empty when no askName is set.
  // NewKitChosen takes an empty name as nothing to do.
  program_.SaveAsName = askName ? askName(Utf8(suggested), caption).toStdString() : std::string();
  return program_.SaveAsName;
}

void MainForm::FillKitList() {
  {
    const QSignalBlocker blocker(kitList);
    kitList->clear();
    for (const std::string& kit : ListKits(program_.programDir))
      kitList->addItem(Utf8(KitDisplayName(kit)));
  }
  // Filling the list has already made entry 0 current under the blocker, so this normally raises
  // no signal. That is why FillFileList is called directly below instead of being left to
  // KitChosen.
  kitList->setCurrentIndex(kitList->count() > 0 ? 0 : -1);
  program_.KitsListed = true;
  FillFileList();
}

// Resolved afresh at each call, so the result follows the directory as it is now. Callers must
// expect an empty result when no kit is selected or the name no longer resolves.
std::optional<std::filesystem::path> MainForm::CurrentKitDir() const {
  if (kitList->currentIndex() < 0) return std::nullopt;
  return ResolveKit(program_.programDir, kitList->currentText().toStdString());
}

// Keeps the rows of fileList and entries_ in step: row n shows entries_[n]. Both are emptied
// before the kit is looked up, so a kit that cannot be found leaves both empty. Signals are
// blocked so that refilling does not play anything.
void MainForm::FillFileList() {
  const QSignalBlocker blocker(fileList);
  fileList->clear();
  entries_.clear();
  const auto kitDir = CurrentKitDir();
  if (!kitDir) return;
  entries_ = ListKitEntries(*kitDir);
  for (const KitEntry& entry : entries_) fileList->addItem(Utf8(entry.display));
  // Set by the list itself, the current entry stays none when the list gets the focus.
  fileList->setCurrentIndex(QModelIndex());
}

void MainForm::KitChosen(int) {
  // Before FillKitList has finished for the first time, a selection change is ignored; FillKitList
  // fills the files itself.
  if (!program_.KitsListed) return;
  try {
    FillFileList();
  } catch (const std::exception&) {
    // The refill ends quietly; the list keeps what it has.
  }
}

// The pointer leads into entries_ and dies when FillFileList runs. Copy what is needed before
// opening a dialog or pumping events.
const KitEntry* MainForm::ChosenEntry() const {
  const int row = fileList->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<size_t>(row)];
}

void MainForm::EntryChosen(int row) {
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  const KitEntry& entry = entries_[static_cast<size_t>(row)];
  butLoad->setEnabled(!entry.wavOnly);
  // Looked up now: Generate WAVs may have written it since the list was filled.
  const auto kitDir = CurrentKitDir();
  const std::string wav = kitDir ? FindWavFile(*kitDir, entry.name) : std::string();
  // The name is empty when there is no kit, and IsPlainName has to refuse it then, because this
  // branch dereferences kitDir.
  if (IsPlainName(wav)) {
    PlayWav(*kitDir / wav);  // a failure is ignored here
    // Sent even if playback failed: the signal says that the file is there, not that it was heard.
    emit wavReady(*kitDir / wav);
  } else {
    // An entry without a WAV silences the one before, which would otherwise go on playing under
    // the new selection.
    StopSound();
  }
}

bool MainForm::PlayWav(const fs::path& wavFile) {
  if (audio_->Play(wavFile)) return true;
  const std::string& why = audio_->LastError();
  // Said once: every later play would fail the same way.
  if (why.starts_with("no audio device") && !audioFailureSaid_) {
    audioFailureSaid_ = true;
    std::cerr << "boomforge: " << why << "\n";
  }
  return false;
}

std::string MainForm::PlayFailure() const { return audio_->LastError(); }

void MainForm::ShowWarning(const std::string& why) {
  // Set on every call, so that the reason for an earlier failure does not linger on a new warning.
  warning->setToolTip(Utf8(why));
  warning->show();
}

void MainForm::ShowCommentTip() {
  // A comment cut by its box shows whole as a tooltip.
  const QString text = comment->text();
  // Four pixels are held back: in a box with 100 pixels of contents, a text 97 pixels wide already
  // counts as cut, since 97 exceeds 96.
  const int room = comment->contentsRect().width() - 4;
  const bool cut = comment->fontMetrics().horizontalAdvance(text) > room;
  // The text is escaped because the tip is rich text, where a "<" in the comment would be read as
  // a tag; pre-wrap keeps runs of spaces.
  comment->setToolTip(cut ? "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>"
                          : QString());
}

void MainForm::StopSound() { audio_->Stop(); }

bool MainForm::FunctionKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key < Qt::Key_F1 || key > Qt::Key_F12) return false;
  // F1 counts as 0 and F12 as 11; the modifier bits then let FunctionKeyEntry choose among further
  // entries for the same key.
  const int entry = FunctionKeyEntry(key - Qt::Key_F1, ShiftState(modifiers));
  // Going through -1 makes pressing the same key twice a row change each time, so the sound plays
  // again. The -1 itself is dropped by the handler.
  fileList->setCurrentRow(-1);
  fileList->clearSelection();
  // A key beyond the end of the list leaves nothing selected, yet it still counts as handled.
  if (entry < fileList->count()) fileList->setCurrentRow(entry);
  return true;
}

void MainForm::FileListReleased(QPoint pointer) {
  // A render pumps events, so a right click can arrive in the middle of one; the menu must not
  // open then.
  if (rendering_) return;
  const auto kitDir = CurrentKitDir();
  popMenu->mnuDeleteWAVs->setText(
      Utf8("Delete WAVs (" + (kitDir ? KitWavSize(*kitDir) : std::string("0k")) + ")"));
  // The frame's corner plus the list's place plus the pointer, nudged as the menu expects.
  const QPoint at = frameGeometry().topLeft() + fileList->pos() + pointer +
                    QPoint(layout::kMainMenuOffsetX, layout::kMainMenuOffsetY);
  popMenu->Track(PopMenu::kMain, at);
}

bool MainForm::OpenListOfOurs(const QWidget* widget) const {
  // A drop-down list's open list is a window of its own, a child of the list.
  const QWidget* parent = widget->window()->parentWidget();
  return qobject_cast<const QComboBox*>(parent) && parent->window() == this;
}

// Returning true swallows the event; everything that falls through goes on to its widget as usual.
// Because the filter is on the application, the tests against this window keep dialogs and their
// keys out of it.
bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The window sees every key first, also while one of its drop-down lists is open.
  if (type == QEvent::KeyPress && watched->isWidgetType() &&
      OpenListOfOurs(static_cast<QWidget*>(watched))) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (FunctionKey(key->key(), key->modifiers())) return true;
  }
  // Only the control that has the focus takes the wheel: a list or bar merely
  // under the pointer keeps its value.
  if (type == QEvent::Wheel && watched->isWidgetType()) {
    const auto* widget = static_cast<QWidget*>(watched);
    // Scroll bars count only when they are direct children of the form. The file list's own bar
    // has another parent, so the wheel still scrolls the list while the focus is elsewhere.
    const bool valueControl =
        qobject_cast<const QComboBox*>(widget) ||
        (qobject_cast<const QScrollBar*>(widget) && widget->parentWidget() == this);
    if (valueControl && widget->window() == this && !widget->hasFocus()) return true;
  }
  if (type == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (FunctionKey(key->key(), key->modifiers())) return true;
    // The keypad's Enter is Enter too.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      // Enter presses the focused command button, else the default button.
      auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
      // A focused `nothing` button does not count as a command, so Enter goes to Play instead.
      const bool seen = focused && focused->window() == this && focused != nothing;
      QPushButton* target = seen ? focused : butPlay;
      // A disabled target is not clicked, but Enter is still swallowed.
      if (target->isEnabled()) target->click();
      return true;
    }
  }
  if (watched == comment && type == QEvent::FocusIn) {
    comment->setCursorPosition(0);
    comment->setSelection(0, static_cast<int>(comment->text().size()));
  }
  if (watched == fileList->viewport() &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
    // Only the left button chooses an entry; the right one opens the menu for the chosen one.
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
    // Noted before the list itself sees the press and moves its current row; the itemClicked
    // handler compares against it.
    if (type == QEvent::MouseButtonPress) rowBeforePress_ = fileList->currentRow();
  }
  if (watched == fileList->viewport() && type == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      FileListReleased(mouse->position().toPoint());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Returns true only if the temporary WAV matches the sound as it stands on return. Events are
// pumped while RenderSound runs, so the user can edit and click meanwhile; rendering_ is what
// other commands test to stay out.
bool MainForm::RenderIfChanged() {
  if (program_.engine.WavUpToDate) return true;
  rendering_ = true;
  changedDuringRender_ = false;
  // A guarded pointer, because the widget may be deleted while events are pumped.
  const QPointer<QWidget> focused = QApplication::focusWidget();
  SetPlayEnabled();
  // Disabling Play moves the focus on; it comes back unless the user moved it meanwhile.
  const QPointer<QWidget> movedTo = QApplication::focusWidget();
  // The progress texts use the title bar, so the caption is kept here and put back afterwards.
  const QString caption = windowTitle();
  RenderHooks hooks;
  hooks.progress = [this](const std::string& text) { setWindowTitle(Utf8(text)); };
  hooks.pumpEvents = [] { QApplication::processEvents(); };
  const RenderResult result = RenderSound(program_.sound, program_.envelopes, program_.engine,
                                          program_.TempWavPath, hooks);
  ShowRewrittenTexts();
  setWindowTitle(caption);
  StopSound();
  rendering_ = false;
  // An edit made while the render ran is not in the file.
  if (changedDuringRender_) program_.engine.WavUpToDate = false;
  // Has to follow the clearing of rendering_, or Play would stay grey.
  SetPlayEnabled();
  // The focus goes back only if disabling Play moved it at all, and if it is still where that move
  // put it.
  if (focused && focused != movedTo && QApplication::focusWidget() == movedTo &&
      focused->isEnabled())
    focused->setFocus(Qt::OtherFocusReason);
  // Only a render that could not be prepared has its message shown here; other failures reach the
  // caller through the return value alone.
  if (!result.prepared && showMessage) showMessage(Utf8(result.message));
  // A render that succeeded but was overtaken by an edit gives false, since its file no longer
  // matches the sound.
  return result.ok && !changedDuringRender_;
}

void MainForm::PlayClicked() {
  if (rendering_) return;
  warning->hide();
  const bool ready = RenderIfChanged();
  if (!ready) {
    ShowWarning();
  } else if (!PlayWav(program_.TempWavPath)) {
    // Here the WAV is ready and only the playing failed, so the reason goes into the tooltip and
    // wavReady is still sent below.
    ShowWarning(PlayFailure());
  }
  if (ready) emit wavReady(program_.TempWavPath);
}

void MainForm::LoadClicked() {
  const KitEntry* entry = ChosenEntry();
  const auto kitDir = CurrentKitDir();
  if (rendering_ || !entry || entry->wavOnly) return;
  if (!kitDir || !IsPlainName(entry->soundFile)) {
    ShowWarning();
    return;
  }
  recorder_->Commit();  // an edit still going on is a step of its own
  // A refused file changed nothing, and its warning stays.
  if (!LoadSound((*kitDir / entry->soundFile).string())) return;
  // ShowSound marks changes only for bound controls, and envelopes are not among them. This covers
  // a file that differs from the current sound in its envelopes alone.
  MarkChanged(kSectionWhole);
  editor_->DrawAllEnvelopes();
  // Closes the load as a step of its own, under the caption LoadSound has just set.
  recorder_->Commit(windowTitle().toStdString());
}

void MainForm::SaveClicked() {
  if (rendering_) return;
  const KitEntry* entry = ChosenEntry();
  const std::string name = AskName(entry ? entry->name : std::string());
  SaveHooks hooks;
  hooks.ask = [this](const std::string& text, const std::string& title) {
    return askQuestion(Utf8(text), Utf8(title), QMessageBox::Question);
  };
  // Set by the hook below, so that wavReady is sent only if the save asked for a render and got a
  // valid file.
  bool rendered = false;
  hooks.renderIfChanged = [this, &rendered] { return rendered = RenderIfChanged(); };
  hooks.stopSound = [this] { StopSound(); };
  const SaveResult result = SaveSoundToKit(CurrentKitDir(), name, program_.sound,
                                           program_.envelopes, program_.TempWavPath, hooks);
  if (result.outcome == SaveOutcome::kRefused || result.outcome == SaveOutcome::kFailed)
    ShowWarning();
  // The caption names the file the sound was last loaded from or saved to.
  if (!result.soundFile.empty()) {
    const std::string caption = LoadedCaption(result.soundFile.string());
    setWindowTitle(Utf8(caption));
    recorder_->Rename(caption);  // undo and redo keep the new name
  }
  if (rendered) emit wavReady(program_.TempWavPath);
  // Runs whatever the outcome, and leaves no entry selected.
  FillFileList();
}

void MainForm::HelpClicked() {
  ShowHelp(this, program_.manualPath.empty() ? program_.programDir / kManualName
                                             : program_.manualPath);
}

void MainForm::ExitClicked() { close(); }

void MainForm::DeleteFileChosen() {
  const KitEntry* chosen = ChosenEntry();
  if (!chosen) return;
  // Copied because the question runs an event loop, during which a refill of entries_ would leave
  // the pointer dangling.
  const std::string display = chosen->display;
  if (!askQuestion("Delete this sound?", kitList->currentText() + " " + Utf8(display),
                   QMessageBox::Warning))
    return;
  const auto kitDir = CurrentKitDir();
  // The files of the entry as they are on disk now.
  const auto entry = kitDir ? FindKitEntry(*kitDir, display) : std::nullopt;
  if (!entry || !DeleteSoundFiles(*kitDir, *entry)) ShowWarning();
  // Also after a failure, so that the list shows what is really left on disk.
  FillFileList();
}

void MainForm::NewKitChosen() {
  const std::string name = AskName("", "New Kit");
  if (name.empty()) return;
  if (!IsPlainName(name)) {
    ShowWarning();
    return;
  }
  // "Rock" beside "rock" would be a second kit of the same name.
  if (ResolveKit(program_.programDir, name) || !CreateKit(program_.programDir, name))
    ShowWarning();
  kitList->addItem(Utf8(KitDisplayName(name)));
  kitList->setCurrentIndex(kitList->count() - 1);  // refills fileList
}

void MainForm::GenerateWavsChosen() {
  const auto kitDir = CurrentKitDir();
  if (!kitDir) {
    ShowWarning();
    return;
  }
  if (!askQuestion("Generate all the WAV files for this kit?", kitList->currentText(),
                   QMessageBox::Question))
    return;
  // The form lives on the stack, and exec() below holds this method open, so the references
  // captured by the timer's function stay valid throughout the run.
  GenForm form(this);
  // The run starts once the dialog is on screen and closes it at the end.
  QTimer::singleShot(0, &form, [this, &form, &kitDir] { RunGeneration(form, *kitDir); });
  form.exec();
}

void MainForm::GenerationEntryStarted(GenForm& form, int, int, const std::string& wavName) {
  form.SetLabel(Utf8(wavName));
}

// GenerateKitWavs loads each entry into the program's own sound and reports through hooks.
// entryStarted marks the entry as pending, the first pump after it shows the sound in the
// controls, and entryDone withdraws the mark. These flags are locals captured by reference, so the
// hooks must not outlive this call.
void MainForm::RunGeneration(GenForm& form, const fs::path& kitDir) {
  bool showPending = false;  // this entry's sound may have been loaded but not shown
  bool failed = false;
  std::string startedWav, shownWav;  // the entry begun last; the one whose sound was shown
  // An edit still in progress is closed first, so that it does not merge with the sounds loaded by
  // the run.
  recorder_->Commit();
  GenerationHooks hooks;
  hooks.cancelRequested = [&form] { return form.Cancelled(); };
  hooks.entryStarted = [this, &form, &showPending, &startedWav](int k, int n,
                                                                const std::string& wavName) {
    showPending = true;
    startedWav = wavName;
    GenerationEntryStarted(form, k, n, wavName);
  };
  hooks.entryDone = [&form, &showPending](int k, int n) {
    // An entry finished without a pump is never shown, so a later pump cannot display it under the
    // wrong name.
    showPending = false;
    form.SetProgress(k, n);
  };
  hooks.refused = [this, &failed](const fs::path&) {
    failed = true;
    ShowWarning();
  };
  hooks.renderFailed = [this, &failed](const fs::path&, const RenderResult& result) {
    failed = true;
    ShowWarning();
    if (!result.prepared && showMessage) showMessage(Utf8(result.message));
  };
  // The first pump of an entry comes right after its sound was loaded.
  hooks.pumpEvents = [this, &showPending, &startedWav, &shownWav] {
    // Only the first pump of an entry redraws; later ones just keep the dialog alive, so that
    // Cancel can be pressed.
    if (showPending) {
      showPending = false;
      shownWav = startedWav;
      ShowSound();
      editor_->DrawAllEnvelopes();
    }
    QApplication::processEvents();
  };
  hooks.render.progress = [this](const std::string& text) { setWindowTitle(Utf8(text)); };
  hooks.render.pumpEvents = [] { QApplication::processEvents(); };

  const GenerationSummary summary =
      GenerateKitWavs(kitDir, program_.sound, program_.envelopes, program_.engine, hooks, false,
                      DefaultJobs());
  if (summary.soundEntries > 0) setWindowTitle("All WAVs generated!");
  if (failed || summary.failed > 0) ShowWarning();  // a later sound's display hid it
  // The sound left in the editor is one step, named as its load would name it.
  if (!shownWav.empty()) {
    // The entry is known by its WAV name, so "Kick.wav" becomes "Kick.bf" in the kit's directory.
    // shownWav is used rather than startedWav, since the entry begun last may never have been
    // shown.
    const fs::path shownSound = kitDir / fs::path(shownWav).replace_extension(".bf");
    recorder_->Commit(LoadedCaption(shownSound.string()));
  }
  // The dialog is hidden and the hiding processed before a message can open; accept() then ends
  // the exec() in GenerateWavsChosen.
  form.hide();
  QApplication::processEvents();
  if (summary.kitBusy && showMessage) showMessage(kKitBusyMessage);
  form.accept();
}

void MainForm::DeleteWavsChosen() {
  if (!askQuestion("Delete all the WAV files for this kit?", Utf8(kAppTitle),
                   QMessageBox::Question))
    return;
  const auto kitDir = CurrentKitDir();
  // Hands over entries_ as FillFileList last left it, whereas DeleteFileChosen looks its entry up
  // again on disk.
  if (!kitDir || !DeleteKitWavs(*kitDir, entries_)) ShowWarning();
}

void MainForm::ExportKitChosen() {
  if (rendering_) return;
  const auto kitDir = CurrentKitDir();
  // The order of the test matters: the directory is dereferenced only once it is known to exist. A
  // false result from Run ends in the same warning sign.
  if (!kitDir || !exporter_->Run(*kitDir, kitList->currentText())) ShowWarning();
}

}  // namespace boomforge
